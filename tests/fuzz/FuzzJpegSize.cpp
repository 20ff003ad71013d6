// libFuzzer target: ReadJpegSize must end on any input without reading past it.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "swf/SWFTools.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  kav::TJpegSize s = kav::ReadJpegSize(in);
  return (s.Width < 0 || s.Height < 0) ? 1 : 0;
}
