/*
 * Writes small project states into a temporary folder and compares the raw bytes of the result, so
 * key order, CR LF line ends and encoding are held fixed along with the values. The tests cover a
 * complete file, a shorter project saved over a longer one, and Japanese paths together with a
 * save that must fail.
 */
#include <gtest/gtest.h>

#include "editor/project/PrjSave.h"
#include "support/TestSupport.h"

namespace kav {

namespace {
std::string FileText(const std::filesystem::path& p) {
  auto bytes = test::ReadBytes(p);
  return std::string(bytes.begin(), bytes.end());
}
}  // namespace

TEST(ProjectFile, WrittenLinesInOrder) {
  TProjectState p;
  p.photos = {TPhotoState::FromPath("/photos/a.jpg", {0, 0}), TPhotoState::FromPath("/photos/b.jpg", {-12, 7})};
  p.rotation = 9000;
  p.guides = {{1, 0.5}};
  test::TempDir dir;
  std::string error;
  ASSERT_TRUE(WriteProjectFile(dir / "p.kvj", p, error)) << error;
  EXPECT_EQ(FileText(dir / "p.kvj"),
            "[project]\r\nitemCount=2\r\nitemRotate=9000\r\n"
            "[projectItem0]\r\nname=/photos/a.jpg\r\nx=0\r\ny=0\r\n"
            "[projectItem1]\r\nname=/photos/b.jpg\r\nx=-12\r\ny=7\r\n"
            "[guideLine]\r\ncount=1\r\n[guideItem0]\r\ntype=1\r\nscale=0.5\r\n"
            "[trimBox]\r\np1x=0.05\r\np1y=0.05\r\np2x=0.95\r\np2y=0.95\r\n");
}

TEST(ProjectFile, SmallerProjectLeavesNothingOfALargerOne) {
  test::TempDir dir;
  TProjectState five, three;
  for (int i = 0; i < 5; ++i) five.photos.push_back(TPhotoState::FromPath("/p/" + std::to_string(i) + ".jpg", {i, i}));
  three.photos.assign(five.photos.begin(), five.photos.begin() + 3);
  std::string error;
  ASSERT_TRUE(WriteProjectFile(dir / "p.kvj", five, error));
  // The same path is written twice, the larger project first. If the second save merged into the
  // file instead of replacing it, projectItem3 and projectItem4 would remain below an itemCount of
  // 3.
  ASSERT_TRUE(WriteProjectFile(dir / "p.kvj", three, error));
  const std::string text = FileText(dir / "p.kvj");
  EXPECT_EQ(text.find("[projectItem3]"), std::string::npos);
  EXPECT_EQ(text.find("[projectItem4]"), std::string::npos);
  EXPECT_NE(text.find("[guideLine]\r\ncount=0\r\n"), std::string::npos);
  TIniFile back;
  ASSERT_TRUE(back.LoadFromFile(dir / "p.kvj", error));
  EXPECT_EQ(back.ReadInteger("project", "itemCount", -1), 3);
  EXPECT_EQ(back.ReadString("projectItem2", "name", ""), "/p/2.jpg");
}

TEST(ProjectFile, JapanesePathsAreWrittenInCodePage932) {
  test::TempDir dir;
  TProjectState p;
  p.photos = {TPhotoState::FromPath("/写真/回転.jpg", {1, 2})};
  std::string error;
  ASSERT_TRUE(WriteProjectFile(dir / "p.kvj", p, error));
  EXPECT_NE(FileText(dir / "p.kvj").find("\x8E\xCA\x90\x5E"), std::string::npos);  // 写真
  // The folder "missing" was not created, so the save has to fail and give a reason rather than
  // make the folder itself.
  EXPECT_FALSE(WriteProjectFile(dir / "missing" / "p.kvj", p, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace kav
