# Installed the way the programs expect: programs and their data folders side
# by side in <prefix>/lib/kavelin, links in <prefix>/bin, and the desktop's
# entries, file type and icons under <prefix>/share.
set(KAV_INSTALL_DIR lib/kavelin)
if(KAV_BUILD_GUI)
  install(TARGETS kavelin pixlotte regwell folderpop RUNTIME DESTINATION ${KAV_INSTALL_DIR})
  install(TARGETS kavbrowser LIBRARY DESTINATION ${KAV_INSTALL_DIR})
endif()
install(TARGETS kavelin-cli jpeg2swf swfcombine RUNTIME DESTINATION ${KAV_INSTALL_DIR})
install(FILES ${KAV_PROGRAM_DIR}/template_m/kavmobile.swf DESTINATION ${KAV_INSTALL_DIR}/template_m)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION ${KAV_INSTALL_DIR})
install(FILES ${KAV_PROGRAM_DIR}/help/commands.html DESTINATION ${KAV_INSTALL_DIR}/help)
install(DIRECTORY ${KAV_PROGRAM_DIR}/template ${KAV_PROGRAM_DIR}/kavzoom DESTINATION ${KAV_INSTALL_DIR})
if(NOT KAV_SANITIZE)
  install(DIRECTORY ${KAV_PROGRAM_DIR}/samples/ DESTINATION ${KAV_INSTALL_DIR}/samples PATTERN "*.kvj" EXCLUDE)
  # The sample projects name their photos where they are installed.
  install(CODE "
    set(samples \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${KAV_INSTALL_DIR}/samples\")
    execute_process(COMMAND \"$<TARGET_FILE:kavelin-samples>\" project \"\${samples}\"
                            \"\${CMAKE_INSTALL_PREFIX}/${KAV_INSTALL_DIR}/samples\" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR \"cannot write the sample projects\")
    endif()")
endif()
foreach(program kavelin pixlotte kavelin-cli)
  if(program STREQUAL kavelin-cli OR KAV_BUILD_GUI)
    install(CODE "
      file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
      file(CREATE_LINK \"../${KAV_INSTALL_DIR}/${program}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${program}\" SYMBOLIC)")
  endif()
endforeach()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/kavelin.desktop ${CMAKE_CURRENT_LIST_DIR}/kavelin-pixlotte.desktop
        DESTINATION share/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/kavelin.xml DESTINATION share/mime/packages)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/kavelin.svg ${CMAKE_CURRENT_LIST_DIR}/kavelin-pixlotte.svg
        DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/application-x-kavelin-project.svg
        DESTINATION share/icons/hicolor/scalable/mimetypes)

# scripts/package: a Debian package from the same rules.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kavelin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Kavelin team <team@kavelin.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Turntable (pseudo-3D) web content from photos")
set(CPACK_PACKAGE_DESCRIPTION "Kavelin turns photos of an object taken from many angles into spinning web content: align the photos, preview the spin and export a data file and page set. Includes Pixlotte, a batch image resizer.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the linker cannot see: the Japanese font and the toolkit's Japanese texts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic | fonts-noto-cjk, qt6-translations-l10n")
# The desktop learns of the file type and the entries through these packages' triggers.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils, xdg-utils")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
