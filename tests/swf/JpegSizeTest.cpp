/*
 * Feeds ReadJpegSize a saved picture, shortened copies of it and hand-written marker sequences.
 * The expected answer is the size from a baseline or extended sequential frame header, and 0 x 0
 * where no such header can be reached and read.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/TestSupport.h"
#include "swf/SWFTools.h"

namespace kav {

namespace {
// The bytes go into the string by iterator, so zero bytes are kept.
TJpegSize SizeOf(const std::vector<uint8_t>& bytes) {
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  return ReadJpegSize(in);
}
}  // namespace

TEST(JpegSize, RealBaselineFile) {
  test::TempDir dir;
  test::SaveJpeg(dir / "a.jpg", test::PatternBitmap(321, 123));
  std::ifstream in(dir / "a.jpg", std::ios::binary);
  TJpegSize size = ReadJpegSize(in);
  EXPECT_EQ(size.Width, 321);
  EXPECT_EQ(size.Height, 123);

  auto bytes = test::ReadBytes(dir / "a.jpg");
  for (size_t cut : {size_t{0}, size_t{1}, size_t{2}, size_t{5}, size_t{21}}) {
    // Cut inside the markers before the frame header: never a size, never a hang.
    auto part = std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut));
    EXPECT_EQ(SizeOf(part).Width, 0) << cut;
  }
}

TEST(JpegSize, HandMadeMarkerSequences) {
  struct Case {
    const char* name;
    const char* bytes;
    int width, height;
  };
  // After FF C0 come a two-byte length, the precision, and then height before width, high byte
  // first: 01 77 is 375 and 01 F4 is 500. The progressive row holds a 16 x 16 header yet expects 0
  // x 0, since FF C2 is not accepted.
  const Case cases[] = {
      {"baseline", "FF D8 FF E0 00 04 00 00 FF C0 00 11 08 01 77 01 F4 03", 500, 375},
      {"extended sequential", "FF D8 FF C1 00 11 08 00 20 00 10 03", 16, 32},
      {"fill bytes and restart markers", "FF D8 FF FF FF D0 FF 01 FF C0 00 11 08 00 02 00 03 03", 3, 2},
      {"stray bytes between markers", "FF D8 12 34 FF C0 00 11 08 00 02 00 03", 3, 2},
      {"progressive", "FF D8 FF C2 00 0B 08 00 10 00 10 01 01 11 00 FF D9", 0, 0},
      {"scan before any frame header", "FF D8 FF DA 00 02 FF C0 00 11 08 00 02 00 03", 0, 0},
      {"not a JPEG", "89 50 4E 47 0D 0A 1A 0A", 0, 0},
      {"empty", "", 0, 0},
      {"segment length below two", "FF D8 FF E0 00 01 FF C0 00 11 08 00 02 00 03", 0, 0},
      {"segment longer than the file", "FF D8 FF E1 7F FF 00", 0, 0},
      {"frame header cut short", "FF D8 FF C0 00 11 08 01", 0, 0},
      {"only fill bytes", "FF D8 FF FF FF FF", 0, 0},
  };
  for (const auto& c : cases) {
    TJpegSize size = SizeOf(test::Hex(c.bytes));
    EXPECT_EQ(size.Width, c.width) << c.name;
    EXPECT_EQ(size.Height, c.height) << c.name;
  }
}

}  // namespace kav
