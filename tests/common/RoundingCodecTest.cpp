#include <gtest/gtest.h>

#include "common/Rounding.h"
#include "common/TextCodec.h"

namespace kav {

// Only exact halves go to the even side: 2.5 gives 2, but -0.6 goes to the nearer -1.
TEST(Rounding, HalvesGoToTheEvenNeighbour) {
  const std::pair<long double, int> cases[] = {
      {0.5L, 0}, {1.5L, 2}, {2.5L, 2}, {-2.5L, -2}, {12.5L, 12}, {13.5L, 14}, {2.4999L, 2}, {-0.6L, -1},
  };
  for (auto [value, expected] : cases) EXPECT_EQ(RoundHalfEven(value), expected) << static_cast<double>(value);
}

TEST(TextCodec, JapanesePathRoundTripsThroughCodePage932) {
  const std::string path = "C:\\写真\\回転台\\ﾃｽﾄ①.jpg";
  auto encoded = Utf8ToCp932(path);
  ASSERT_TRUE(encoded);
  // 写 is 0x8E 0xCA in Shift-JIS; the backslash stays a backslash.
  EXPECT_NE(encoded->find("\x8E\xCA"), std::string::npos);
  // "C:" takes one byte per letter, so the backslash is at index 2.
  EXPECT_EQ((*encoded)[2], '\\');
  auto decoded = Cp932ToUtf8(*encoded);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, path);
}

TEST(TextCodec, CharactersWithoutACodePage932FormAreReportedNotReplaced) {
  EXPECT_FALSE(Utf8ToCp932("photo-😀.jpg"));
  EXPECT_FALSE(Utf8ToCp932("Ελληνικά ü ñ 한국"));
  EXPECT_FALSE(Utf8ToCp932("\xFF\xFE broken utf-8"));
  EXPECT_FALSE(Cp932ToUtf8("\x81"));  // a lead byte without its trail byte
}

}  // namespace kav

namespace kav {

TEST(TextCodec, Base64AsTheStandardWritesIt) {
  // RFC 4648's own vectors, and bytes that are not text.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"}, {std::string("\xff\xfe\x00\x3e", 4), "//4APg=="}};
  for (const auto& [bytes, text] : cases) EXPECT_EQ(Base64(bytes), text) << text;
}

}  // namespace kav
