# Compiler settings shared by every target of ours (not by third-party code).
add_library(kav_options INTERFACE)
target_compile_options(kav_options INTERFACE -Wall -Wextra)
if(KAV_WERROR)
  target_compile_options(kav_options INTERFACE -Werror)
endif()

if(KAV_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KAV_BUILD_FUZZ needs clang (CXX=clang++)")
  endif()
  # Coverage for the fuzzer in every unit; the fuzz targets add the fuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(KAV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Places a program in the program folder.
function(kav_program target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KAV_PROGRAM_DIR})
endfunction()

# GCC 12 reports impossible overlaps inside std::string at -O3 (GCC bug 105329).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(kav_options INTERFACE -Wno-restrict)
endif()

# The folder tells the layer: a window unit outside a ui/ folder is a mistake.
function(kav_check_window_units)
  foreach(src IN LISTS ARGN)
    if(NOT src MATCHES "(^|/)ui/")
      message(FATAL_ERROR "window unit ${src} must live in a ui/ folder")
    endif()
  endforeach()
endfunction()
