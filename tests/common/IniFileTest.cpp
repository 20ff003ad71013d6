/*
 * Pins down the text that TIniFile accepts, the text it produces and the bytes it puts on disk.
 * The reading tests pass text through FromText and look values up with a default, which comes back
 * when the key is missing or its value does not parse. The writing tests compare ToText and
 * FormatIniFloat with exact text. The file tests save into a temporary folder and load again, so
 * the choice of encoding and its detection are checked together.
 */
#include <gtest/gtest.h>

#include "common/IniFile.h"
#include "support/TestSupport.h"

namespace kav {

// A value is taken whole or not at all: "12abc" and "12.5" give the default -1, not 12. 2147483648
// is one past the int32_t range and gives the default instead of wrapping, while -2147483648 still
// fits.
TEST(IniRead, IntegerRules) {
  const std::pair<const char*, int32_t> cases[] = {
      {"42", 42},       {"-12", -12}, {"+7", 7},      {"$1F", 31},     {"0x1F", 31},    {"0X10", 16},
      {"$FFFFFFFF", -1}, {"12.5", -1}, {"3.7", -1},   {"", -1},        {"0x", -1},      {"abc", -1},
      {"12abc", -1},    {"2147483647", 2147483647}, {"2147483648", -1}, {"-2147483648", INT32_MIN},
  };
  for (auto [text, expected] : cases) {
    TIniFile ini = TIniFile::FromText(std::string("[s]\r\nk=") + text + "\r\n");
    EXPECT_EQ(ini.ReadInteger("s", "k", -1), expected) << "'" << text << "'";
  }
}

// The decimal sign is a point, so "1,5" is refused rather than read as 1. "0x10" and "inf" are
// refused too, although the C library's strtod would accept both.
TEST(IniRead, NumberRules) {
  const std::pair<const char*, double> cases[] = {
      {"0.05", 0.05}, {"-12", -12.0}, {"1.5E-7", 1.5e-7}, {"2e3", 2000.0}, {".5", 0.5},
      {"", -1.0},     {"abc", -1.0},  {"1,5", -1.0},      {"0x10", -1.0},  {"inf", -1.0},
  };
  for (auto [text, expected] : cases) {
    TIniFile ini = TIniFile::FromText(std::string("[s]\nk=") + text + "\n");
    EXPECT_DOUBLE_EQ(ini.ReadFloat("s", "k", -1.0), expected) << "'" << text << "'";
  }
}

TEST(IniRead, NamesIgnoreCaseValuesAreTrimmedMissingKeysGiveDefaults) {
  TIniFile ini = TIniFile::FromText(
      "[Project]\r\n  ItemCount =  3  \r\nname=  C:\\写真\\a.jpg \r\n\r\n[trimBox]\r\np1x=0.1\r\n[PROJECT]\r\nitemCount=9\r\n");
  EXPECT_EQ(ini.ReadInteger("project", "itemcount", -1), 3);  // the first of repeated sections wins
  EXPECT_EQ(ini.ReadString("PROJECT", "NAME", ""), "C:\\写真\\a.jpg");
  // The default 0.05 differs from the stored 0.1, so a failed lookup cannot pass for a read.
  EXPECT_DOUBLE_EQ(ini.ReadFloat("TRIMBOX", "P1X", 0.05), 0.1);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("trimBox", "p2x", 0.95), 0.95);
  EXPECT_EQ(ini.ReadString("nosection", "name", "dflt"), "dflt");
  EXPECT_EQ(ini.ReadInteger("project", "missing", -1), -1);
}

TEST(IniRead, LongTextValueIsCutTo2047Characters) {
  TIniFile ini = TIniFile::FromText("[s]\nk=" + std::string(3000, 'x') + "\n");
  EXPECT_EQ(ini.ReadString("s", "k", "").size(), 2047u);
  // This character takes three bytes in UTF-8, so the limit counts characters, not bytes: 2047 of
  // them are 6141 bytes.
  TIniFile jp = TIniFile::FromText("[s]\nk=" + [] { std::string s; for (int i = 0; i < 3000; ++i) s += "写"; return s; }() + "\n");
  EXPECT_EQ(jp.ReadString("s", "k", "").size(), 2047u * 3);  // cut between characters, never inside one
}

TEST(IniWrite, SectionsAndKeysInCallerOrderWithCrLfAndTheNumberWriter) {
  TIniFile ini;
  ini.WriteInteger("project", "itemCount", 2);
  ini.WriteInteger("project", "itemRotate", 9000);
  ini.WriteString("projectItem0", "name", "/photos/a.jpg");
  ini.WriteFloat("projectItem0", "x", -12);
  ini.WriteFloat("trimBox", "p1x", 0.05);
  ini.WriteInteger("PROJECT", "ITEMCOUNT", 3);  // replaces in place, keeps the first spelling
  EXPECT_EQ(ini.ToText(),
            "[project]\r\nitemCount=3\r\nitemRotate=9000\r\n[projectItem0]\r\nname=/photos/a.jpg\r\nx=-12\r\n"
            "[trimBox]\r\np1x=0.05\r\n");
}

// At most 15 significant digits are kept, which is where 136/273 stops. 0.00001 is still written
// plainly and 2e-6 gets an exponent; at the other end 15 whole digits stay plain and 1e15, with
// 16, does not. The exponent has no plus sign and no padding.
TEST(IniWrite, NumberWriterGeneralFormat) {
  const std::pair<double, const char*> cases[] = {
      {0.05, "0.05"},   {0.95, "0.95"},     {1.0, "1"},        {-12.0, "-12"}, {136.0 / 273.0, "0.498168498168498"},
      {0.0, "0"},       {0.00001, "0.00001"}, {2e-6, "2E-6"},  {1.5e-7, "1.5E-7"}, {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},   {0.5, "0.5"},       {-0.125, "-0.125"},
  };
  for (auto [value, expected] : cases) EXPECT_EQ(FormatIniFloat(value), expected) << value;
}

TEST(IniFile, SaveEncodesCodePage932OrUtf8WithMarkAndReadsBothBack) {
  test::TempDir dir;
  TIniFile sjis;
  sjis.WriteString("project", "name", "C:\\写真\\a.jpg");
  std::string error;
  ASSERT_TRUE(sjis.SaveToFile(dir / "a.kvj", error)) << error;
  auto bytes = test::ReadBytes(dir / "a.kvj");
  EXPECT_NE(bytes[0], 0xEF);
  EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("\x8E\xCA"), std::string::npos);

  TIniFile utf8;
  utf8.WriteString("project", "name", "/home/u/😀/a.jpg");  // no code page 932 form: nothing may be lost
  ASSERT_TRUE(utf8.SaveToFile(dir / "b.kvj", error)) << error;
  bytes = test::ReadBytes(dir / "b.kvj");
  ASSERT_GE(bytes.size(), 3u);
  // 0xEF is the first byte of the UTF-8 mark EF BB BF; the code page 932 file above must not begin
  // with it.
  EXPECT_EQ(bytes[0], 0xEF);

  TIniFile back;
  ASSERT_TRUE(back.LoadFromFile(dir / "a.kvj", error)) << error;
  EXPECT_EQ(back.ReadString("project", "name", ""), "C:\\写真\\a.jpg");
  // Loading into the same object again must replace what the first file left there, or the old
  // name would be found.
  ASSERT_TRUE(back.LoadFromFile(dir / "b.kvj", error)) << error;
  EXPECT_EQ(back.ReadString("project", "name", ""), "/home/u/😀/a.jpg");
}

TEST(IniFile, SaveOrLoadFailureSaysWhy) {
  test::TempDir dir;
  TIniFile ini;
  ini.WriteInteger("project", "itemCount", 1);
  std::string error;
  ASSERT_TRUE(ini.SaveToFile(dir / "p.kvj", error));
  // The save above worked in the folder that exists, so the missing parent is what fails here;
  // saving does not create it.
  EXPECT_FALSE(ini.SaveToFile(dir / "missing-folder" / "p.kvj", error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(TIniFile().LoadFromFile(dir / "nothing.kvj", error));
}

}  // namespace kav
