/*
 * Walks a JPEG's marker segments until the frame header gives the picture size, with two helpers
 * that turn a short read into failure.
 */
#include "swf/SWFTools.h"

namespace kav {

namespace {

// Big-endian, as JPEG stores it: bytes 0x01 0x40 give 320.
bool ReadWord(std::istream& in, int& value) {
  const int hi = in.get();
  const int lo = in.get();
  if (hi == EOF || lo == EOF) return false;
  value = (hi << 8) | lo;
  return true;
}

bool Skip(std::istream& in, int count) {
  in.ignore(count);
  return in.gcount() == count;
}

}  // namespace

TJpegSize ReadJpegSize(std::istream& in) {
  if (in.get() != 0xFF || in.get() != 0xD8) return {};
  int c = in.get();
  while (c != EOF) {
    if (c != 0xFF) {
      c = in.get();
      continue;
    }
    int marker = in.get();
    while (marker == 0xFF) marker = in.get();  // fill bytes
    if (marker == EOF) break;
    if (marker == 0xC0 || marker == 0xC1) {
      int height, width;
      // Skips the two length bytes and the sample precision; height is stored before width.
      if (!Skip(in, 3) || !ReadWord(in, height) || !ReadWord(in, width)) return {};
      return {width, height};
    }
    // Scan data or the end of the image: no frame header follows any more.
    if (marker == 0xDA || marker == 0xD9) break;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x00) {
      c = in.get();
      continue;
    }
    int length;
    // The length counts its own two bytes, so 16 leaves 14 to skip.
    if (!ReadWord(in, length) || length < 2 || !Skip(in, length - 2)) break;
    c = in.get();
  }
  return {};
}

}  // namespace kav
