#include <gtest/gtest.h>

#include "common/appUtil.h"
#include "common/ImageKit7.h"
#include "editor/project/PrjLoad.h"
#include "editor/project/PrjRead.h"
#include "editor/project/Project.h"
#include "editor/project/PrjSave.h"
#include "support/TestSupport.h"

namespace kav {

namespace {

std::string FileText(const std::filesystem::path& p) {
  auto bytes = test::ReadBytes(p);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// Each row is a project and its exact file text: written, it gives the text;
// read, the text gives the project.
TEST(ProjectFileRoundTrip, WrittenAndReadBack) {
  struct Row {
    TProjectState project;
    std::string text;
  };
  TProjectState twoItems;
  twoItems.photos = {TPhotoState::FromPath("/photos/a.jpg", {0, 0}), TPhotoState::FromPath("/photos/b.jpg", {-12, 7})};
  twoItems.rotation = 9000;
  twoItems.guides = {{GuideHorizontal, 0.5}};
  TProjectState boxAndGuides;
  boxAndGuides.photos = {TPhotoState::FromPath("/写真/回転 1.jpg", {3, -4})};
  boxAndGuides.rotation = -18000;
  boxAndGuides.guides = {{GuideVertical, 0.498168498168498}, {GuideHorizontal, 0.25}};  // 15 digits survive
  boxAndGuides.corners = {0.1, 0.2, 0.75, 0.9};
  const Row rows[] = {
      {twoItems,
       "[project]\r\nitemCount=2\r\nitemRotate=9000\r\n"
       "[projectItem0]\r\nname=/photos/a.jpg\r\nx=0\r\ny=0\r\n"
       "[projectItem1]\r\nname=/photos/b.jpg\r\nx=-12\r\ny=7\r\n"
       "[guideLine]\r\ncount=1\r\n[guideItem0]\r\ntype=1\r\nscale=0.5\r\n"
       "[trimBox]\r\np1x=0.05\r\np1y=0.05\r\np2x=0.95\r\np2y=0.95\r\n"},
      {boxAndGuides,
       "[project]\r\nitemCount=1\r\nitemRotate=-18000\r\n"
       "[projectItem0]\r\nname=/\x8E\xCA\x90^/\x89\xF1\x93] 1.jpg\r\nx=3\r\ny=-4\r\n"
       "[guideLine]\r\ncount=2\r\n[guideItem0]\r\ntype=0\r\nscale=0.498168498168498\r\n"
       "[guideItem1]\r\ntype=1\r\nscale=0.25\r\n"
       "[trimBox]\r\np1x=0.1\r\np1y=0.2\r\np2x=0.75\r\np2y=0.9\r\n"},
      {TProjectState{},
       "[project]\r\nitemCount=0\r\nitemRotate=0\r\n[guideLine]\r\ncount=0\r\n"
       "[trimBox]\r\np1x=0.05\r\np1y=0.05\r\np2x=0.95\r\np2y=0.95\r\n"},
  };
  test::TempDir dir;
  for (const Row& row : rows) {
    std::string error;
    ASSERT_TRUE(WriteProjectFile(dir / "p.kvj", row.project, error)) << error;
    EXPECT_EQ(FileText(dir / "p.kvj"), row.text);
    test::WriteText(dir / "q.kvj", row.text);
    TProjectState back;
    int32_t count = -2;
    ASSERT_TRUE(ReadProjectFile(dir / "q.kvj", back, error, &count)) << error;
    EXPECT_EQ(back, row.project) << row.text;
    EXPECT_EQ(count, static_cast<int32_t>(row.project.photos.size()));
  }
}

TEST(ProjectFileReading, RulesAndDefaults) {
  int32_t count = 0;
  const TProjectState p = ProjectFromIni(TIniFile::FromText(
      "[PROJECT]\r\nITEMCOUNT = 3 \r\nitemrotate=$2328\r\n"
      "[projectItem0]\r\nName=  /p/a.jpg  \r\nx=12.5\r\ny=0x10\r\n"
      "[projectItem1]\r\nname=\r\nx=1\r\n"
      "[projectItem2]\r\nname=/p/c.jpg\r\nx=-3\r\n"
      "[guideLine]\r\ncount=3\r\n"
      "[guideItem0]\r\ntype=2\r\nscale=0.3\r\n"
      "[guideItem1]\r\ntype=1\r\n"
      "[guideItem2]\r\ntype=1\r\nscale=-1\r\n"
      "[trimBox]\r\np1x=0.2\r\np2y=oops\r\n"), &count);
  EXPECT_EQ(count, 3);
  ASSERT_EQ(p.photos.size(), 3u);  // the empty entry still counts as a step
  EXPECT_EQ(p.photos[0].path, "/p/a.jpg");
  EXPECT_EQ(p.photos[0].offset, (TPoint{0, 16}));  // 12.5 is no integer; 0x10 is hexadecimal
  EXPECT_EQ(p.photos[1].path, "");
  EXPECT_EQ(p.photos[2].offset, (TPoint{-3, 0}));
  EXPECT_EQ(p.rotation, 9000);
  EXPECT_EQ(p.guides, (std::vector<TGuide>{{2, 0.3}}));  // no scale, or a scale of -1: skipped
  EXPECT_EQ(p.corners, (TBandCorners{0.2, 0.05, 0.95, 0.95}));

  const TProjectState empty = ProjectFromIni(TIniFile{}, &count);
  EXPECT_EQ(count, -1);
  EXPECT_TRUE(empty.photos.empty() && empty.guides.empty());
  EXPECT_EQ(empty.corners, TBandCorners{});

  // A count far beyond what the file holds does not make a billion empty entries.
  const TProjectState huge = ProjectFromIni(TIniFile::FromText("[project]\nitemCount=2000000000\n[guideLine]\ncount=2000000000\n"));
  EXPECT_TRUE(huge.photos.empty());
  EXPECT_TRUE(huge.guides.empty());
}

// Entries below the count that the file has are read, however far apart.
TEST(ProjectFileReading, GapsAreSkippedNotTheEntriesAfterThem) {
  const TProjectState p = ProjectFromIni(TIniFile::FromText(
      "[project]\nitemCount=5\n[projectItem4]\nname=/p/e.jpg\n[projectItem7]\nname=/p/beyond.jpg\n"
      "[guideLine]\ncount=3\n[guideItem2]\ntype=1\nscale=0.5\n"));
  ASSERT_EQ(p.photos.size(), 1u);
  EXPECT_EQ(p.photos[0].path, "/p/e.jpg");  // the entry beyond the count is not one
  EXPECT_EQ(p.guides, (std::vector<TGuide>{{1, 0.5}}));
}

// Reading is linear in the sections: a file of 200,000 is read at once, not in
// minutes (the test's time limit catches a quadratic reader).
TEST(ProjectFileReading, ManySectionsAreReadInOnePass) {
  std::string text = "[project]\nitemCount=200000\n";
  for (int i = 0; i < 200000; ++i) text += "[projectItem" + std::to_string(i) + "]\nname=/p/" + std::to_string(i) + ".jpg\n";
  const TProjectState p = ProjectFromIni(TIniFile::FromText(text));
  ASSERT_EQ(p.photos.size(), 200000u);
  EXPECT_EQ(p.photos.back().path, "/p/199999.jpg");
}

// A project written by the Windows program: code page 932, CR LF, Windows paths.
TEST(ProjectFileReading, WindowsFileWithJapanesePaths) {
  test::TempDir dir;
  const std::vector<uint8_t> bytes = test::Hex(
      "5B 70 72 6F 6A 65 63 74 5D 0D 0A "                            // [project]
      "69 74 65 6D 43 6F 75 6E 74 3D 31 0D 0A "                      // itemCount=1
      "5B 70 72 6F 6A 65 63 74 49 74 65 6D 30 5D 0D 0A "             // [projectItem0]
      "6E 61 6D 65 3D 43 3A 5C 8E CA 90 5E 5C 89 F1 93 5D 5C 61 2E 6A 70 67 0D 0A "  // name=C:\写真\回転\a.jpg
      "78 3D 2D 35 0D 0A ");                                         // x=-5
  test::WriteBytes(dir / "win.kvj", bytes);
  TProjectState p;
  std::string error;
  ASSERT_TRUE(ReadProjectFile(dir / "win.kvj", p, error)) << error;
  ASSERT_EQ(p.photos.size(), 1u);
  EXPECT_EQ(p.photos[0].path, "C:\\写真\\回転\\a.jpg");
  EXPECT_EQ(ExtractItemName(p.photos[0].path), "a.jpg");
  EXPECT_EQ(p.photos[0].offset, (TPoint{-5, 0}));
  EXPECT_FALSE(ReadProjectFile(dir / "missing.kvj", p, error));
  EXPECT_FALSE(error.empty());
}

TEST(ProjectFileWriting, PathsSurviveExactlyOrTheSaveIsRefused) {
  test::TempDir dir;
  std::string error;
  // Characters that code page 932 would fold into others: the file becomes UTF-8 with a mark.
  TProjectState folded;
  folded.photos = {TPhotoState::FromPath("/写真/¥〜−—‖¬¢£/a.jpg", {1, 1})};
  ASSERT_TRUE(WriteProjectFile(dir / "f.kvj", folded, error)) << error;
  EXPECT_TRUE(FileText(dir / "f.kvj").starts_with("\xEF\xBB\xBF[project]"));
  TProjectState back;
  ASSERT_TRUE(ReadProjectFile(dir / "f.kvj", back, error));
  EXPECT_EQ(back.photos.at(0).path, folded.photos[0].path);

  // A line break in a path would let the rest override keys: nothing is written.
  test::WriteText(dir / "p.kvj", "earlier");
  TProjectState broken;
  broken.photos = {TPhotoState::FromPath("/p/a\r\n[trimBox]\r\np1x=0.9.jpg", {0, 0})};
  EXPECT_FALSE(WriteProjectFile(dir / "p.kvj", broken, error));
  EXPECT_NE(error.find("line break"), std::string::npos);
  EXPECT_EQ(FileText(dir / "p.kvj"), "earlier");
}

}  // namespace kav

namespace kav {

// The same photo named many times costs one decode, not one per line.
TEST(ProjectLoading, RepeatedEntriesAreDroppedBeforeDecoding) {
  test::TempDir dir;
  test::SaveJpeg(dir / "a.jpg", test::PatternBitmap(64, 48), 90);
  test::SaveJpeg(dir / "b.jpg", test::PatternBitmap(48, 64), 90);
  TProjectState file;
  for (int i = 0; i < 2000; ++i) file.photos.push_back(TPhotoState::FromPath((dir / (i % 2 ? "b.jpg" : "a.jpg")).string(), {i, 0}));
  TProject project;
  Bitmap24 work;
  project.Layers().SetDrawTarget(&work);
  std::string error;
  int decodes = 0, told = 0;
  ASSERT_TRUE(LoadProject(file, project, error, [&](int done, int total) {
    decodes = total;
    told = done;
  })) << error;
  EXPECT_EQ(decodes, 2);
  EXPECT_EQ(told, 2);
  ASSERT_EQ(project.Layers().Count(), 2);
  EXPECT_EQ(project.Layers().GetItem(1)->Offset(), (TPoint{1, 0}));  // the first entry of each name
}

// Rows: a project of several rows says how many in [project], its photos row
// by row; one row leaves the file as it always was; a count the photos do not
// fill evenly, or out of range, is refused naming the line.
TEST(ProjectFileReading, RowsAreWrittenReadAndChecked) {
  test::TempDir dir;
  TProjectState rows;
  for (int i = 0; i < 6; ++i) rows.photos.push_back(TPhotoState::FromPath("/p/" + std::to_string(i) + ".jpg"));
  rows.rowCount = 3;
  std::string error;
  ASSERT_TRUE(WriteProjectFile(dir / "r.kvj", rows, error)) << error;
  EXPECT_NE(FileText(dir / "r.kvj").find("[project]\r\nitemCount=6\r\nitemRotate=0\r\nrowCount=3\r\n"), std::string::npos);
  TProjectState back;
  ASSERT_TRUE(ReadProjectFile(dir / "r.kvj", back, error)) << error;
  EXPECT_EQ(back, rows);
  rows.rowCount = 1;
  ASSERT_TRUE(WriteProjectFile(dir / "one.kvj", rows, error));
  EXPECT_EQ(FileText(dir / "one.kvj").find("rowCount"), std::string::npos);
  // Rows a removed photo left uneven are saved as one row: the file always reads back.
  rows.rowCount = 3;
  rows.photos.pop_back();
  ASSERT_TRUE(WriteProjectFile(dir / "uneven.kvj", rows, error));
  ASSERT_TRUE(ReadProjectFile(dir / "uneven.kvj", back, error)) << error;
  EXPECT_EQ(back.rowCount, 1);
  for (const char* text : {"[project]\r\nitemCount=2\r\nrowCount=4\r\n[projectItem0]\r\nname=a\r\n[projectItem1]\r\nname=b\r\n",
                           "[project]\r\nitemCount=0\r\nrowCount=0\r\n", "[project]\r\nitemCount=0\r\nrowCount=65\r\n"}) {
    test::WriteText(dir / "bad.kvj", text);
    EXPECT_FALSE(ReadProjectFile(dir / "bad.kvj", back, error)) << text;
    EXPECT_NE(error.find("rowCount"), std::string::npos) << error;
  }
}

// Hotspots: [hotspots] count and one [hotspotN] each, their keys naming the
// photos by their place in the file (a gap's place too); written only when
// the project has one; a link a page must not open is dropped on reading, and
// points that are not a list are refused naming the line.
TEST(ProjectFileReading, HotspotsAreWrittenReadAndChecked) {
  test::TempDir dir;
  TProjectState p;
  for (int i = 0; i < 4; ++i) p.photos.push_back(TPhotoState::FromPath("/p/" + std::to_string(i) + ".jpg"));
  p.hotspots = {{"取っ手", "https://shop.example/mug?c=1", {{"3.jpg", 10.5, 20, false}, {"1.jpg", 0, 0, true}}},
                {"lid", "", {}}};
  std::string error;
  ASSERT_TRUE(WriteProjectFile(dir / "h.kvj", p, error)) << error;
  EXPECT_NE(FileText(dir / "h.kvj").find("[hotspots]\r\ncount=2\r\n[hotspot0]\r\nlabel=\x8e\xe6\x82\xc1\x8e\xe8\r\n"
                                         "link=https://shop.example/mug?c=1\r\npoints=3:10.5:20;1:hidden\r\n"),
            std::string::npos);
  TProjectState back;
  ASSERT_TRUE(ReadProjectFile(dir / "h.kvj", back, error)) << error;
  EXPECT_EQ(back, p);
  p.hotspots.clear();
  ASSERT_TRUE(WriteProjectFile(dir / "none.kvj", p, error));
  EXPECT_EQ(FileText(dir / "none.kvj").find("hotspot"), std::string::npos);

  const std::string head = "[project]\r\nitemCount=3\r\n[projectItem0]\r\nname=/p/a.jpg\r\n[projectItem2]\r\nname=/p/c.jpg\r\n"
                           "[hotspots]\r\ncount=1\r\n[hotspot0]\r\n";
  test::WriteText(dir / "gap.kvj", head + "label=x\r\nlink=javascript:alert(1)\r\npoints=2:5:6;1:7:8\r\n");
  ASSERT_TRUE(ReadProjectFile(dir / "gap.kvj", back, error)) << error;
  ASSERT_EQ(back.hotspots.size(), 1u);
  EXPECT_EQ(back.hotspots[0].link, "");
  EXPECT_EQ(back.hotspots[0].keys, (std::vector<THotspotKey>{{"c.jpg", 5, 6, false}}));
  test::WriteText(dir / "bad.kvj", head + "points=0:5\r\n");
  EXPECT_FALSE(ReadProjectFile(dir / "bad.kvj", back, error));
  EXPECT_NE(error.find("[hotspot0] points=0:5"), std::string::npos) << error;
}

// The backdrop: a section only when it is not as shot; colours in either
// case; values outside the words it knows are refused naming the line.
TEST(ProjectFileReading, TheBackdropIsWrittenReadAndChecked) {
  test::TempDir dir;
  TProjectState p;
  p.photos.push_back(TPhotoState::FromPath("/p/a.jpg"));
  std::string error;
  ASSERT_TRUE(WriteProjectFile(dir / "plain.kvj", p, error));
  EXPECT_EQ(FileText(dir / "plain.kvj").find("backdrop"), std::string::npos);
  ASSERT_TRUE(ParseBackdropMode("#1a2B3c", p.backdrop));
  p.backdrop.shadow = TBackdropSetting::Shadow::Soften;
  p.backdrop.evenLight = true;
  ASSERT_TRUE(WriteProjectFile(dir / "b.kvj", p, error)) << error;
  EXPECT_NE(FileText(dir / "b.kvj").find("[backdrop]\r\nmode=#1A2B3C\r\nshadow=soften\r\nevenLight=1\r\n"), std::string::npos);
  TProjectState back;
  ASSERT_TRUE(ReadProjectFile(dir / "b.kvj", back, error)) << error;
  EXPECT_EQ(back, p);
  p.backdrop.reference = "/p/空の背景 (1).jpg";  // named only when there is one
  ASSERT_TRUE(WriteProjectFile(dir / "r.kvj", p, error)) << error;
  EXPECT_NE(FileText(dir / "r.kvj").find("evenLight=1\r\nreference=/p/"), std::string::npos);  // in the file's own encoding
  ASSERT_TRUE(ReadProjectFile(dir / "r.kvj", back, error)) << error;
  EXPECT_EQ(back, p);
  for (const char* bad : {"mode=grey", "mode=#12345", "mode=#12345g", "shadow=half", "evenLight=2"}) {
    test::WriteText(dir / "bad.kvj", std::string("[project]\r\nitemCount=0\r\n[backdrop]\r\n") + bad + "\r\n");
    EXPECT_FALSE(ReadProjectFile(dir / "bad.kvj", back, error)) << bad;
    EXPECT_NE(error.find("[backdrop]"), std::string::npos) << error;
  }
}

// An offset with its fraction: the whole pixels in x and y as ever, the exact
// value beside them; an exact value that no longer rounds to them (an older
// writer moved the photo) or that is no number is set aside.
TEST(ProjectFileReading, OffsetsKeepTheirFractions) {
  test::TempDir dir;
  TProjectState p;
  p.photos.push_back(TPhotoState::FromPath("/p/a.jpg"));
  p.photos.back().SetExact(3.25, -2.625);
  p.photos.push_back(TPhotoState::FromPath("/p/b.jpg", {4, 1}));
  std::string error;
  ASSERT_TRUE(WriteProjectFile(dir / "f.kvj", p, error)) << error;
  const std::string text = FileText(dir / "f.kvj");
  EXPECT_NE(text.find("x=3\r\ny=-3\r\nxExact=3.25\r\nyExact=-2.625\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("[projectItem1]\r\nname=/p/b.jpg\r\nx=4\r\ny=1\r\nxExact"), std::string::npos);
  TProjectState back;
  ASSERT_TRUE(ReadProjectFile(dir / "f.kvj", back, error)) << error;
  EXPECT_EQ(back, p);
  const std::string head = "[project]\r\nitemCount=1\r\n[projectItem0]\r\nname=/p/a.jpg\r\n";
  for (const char* stale : {"x=5\r\ny=-3\r\nxExact=3.25\r\nyExact=-2.625\r\n", "x=3\r\ny=-3\r\nxExact=nan\r\nyExact=-2.6\r\n",
                            "x=3\r\ny=-3\r\nxExact=1e300\r\nyExact=-2.6\r\n"}) {
    test::WriteText(dir / "s.kvj", head + stale);
    ASSERT_TRUE(ReadProjectFile(dir / "s.kvj", back, error)) << error;
    EXPECT_EQ(back.photos[0].fractionX, 0) << stale;
    EXPECT_EQ(back.photos[0].fractionY, 0) << stale;
  }
}

// A project file read and loaded is the project's state as the file has it,
// whole: nothing of a photo's state is mapped a second time on the way, and
// saving it gives the same file again.
TEST(ProjectLoading, TheFileIsTheProjectsStateWhole) {
  test::TempDir dir;
  TProjectState file;
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
    test::SaveJpeg(dir / name, test::PatternBitmap(64, 48), 90);
    file.photos.push_back(TPhotoState::FromPath((dir / name).string(), {static_cast<int32_t>(file.photos.size()) * 3, -2}));
  }
  file.rotation = 18000;
  file.guides = {{GuideVertical, 0.25}};
  file.corners = {0.1, 0.15, 0.8, 0.9};
  std::string error;
  ASSERT_TRUE(WriteProjectFile(dir / "p.kvj", file, error)) << error;
  TProjectState read;
  ASSERT_TRUE(ReadProjectFile(dir / "p.kvj", read, error)) << error;
  EXPECT_EQ(read, file);
  TProject project;
  Bitmap24 work;
  project.Layers().SetDrawTarget(&work);
  ASSERT_TRUE(LoadProject(read, project, error)) << error;
  EXPECT_EQ(project.State(), file);
  ASSERT_TRUE(TPrjSave(project).Save(dir / "again.kvj", error)) << error;
  EXPECT_EQ(test::ReadBytes(dir / "again.kvj"), test::ReadBytes(dir / "p.kvj"));
}

// An export's load measures the photos instead of decoding them: the work
// area, the photos' places in it and the box's coverage come out as a decoding
// load gives them, at every quarter turn and for a photo stored sideways; only
// the pixels are missing. Other turns decode, as their size needs the picture.
TEST(ProjectLoading, AnExportsLoadMeasuresWhatADecodeWouldGive) {
  test::TempDir dir;
  test::SaveJpeg(dir / "a.jpg", test::PatternBitmap(1203, 803), 90);
  test::SaveOrientedJpeg(dir / "b.jpg", test::PatternBitmap(1000, 700), 6);
  test::SaveJpeg(dir / "c.jpg", test::PatternBitmap(640, 900), 90);
  for (int rotation : {0, 9000, 18000, -9000, 27000, 4500}) {
    TProjectState file;
    file.rotation = rotation;
    file.photos = {TPhotoState::FromPath((dir / "a.jpg").string(), {3, -2}), TPhotoState::FromPath((dir / "b.jpg").string(), {0, 5}), TPhotoState::FromPath((dir / "c.jpg").string(), {})};
    TProject decoded, measured;
    Bitmap24 work1, work2;
    decoded.Layers().SetDrawTarget(&work1);
    measured.Layers().SetDrawTarget(&work2);
    std::string error;
    ASSERT_TRUE(LoadProject(file, decoded, error)) << error;
    ASSERT_TRUE(LoadProject(file, measured, error, {}, TPhotoReading::SizesOnly)) << error;
    EXPECT_EQ(measured.Layers().WorkSize().width, decoded.Layers().WorkSize().width) << rotation;
    EXPECT_EQ(measured.Layers().WorkSize().height, decoded.Layers().WorkSize().height) << rotation;
    for (int i = 0; i < 3; ++i) {
      const TLayerItemObject& m = *measured.Layers().GetItem(i);
      const TLayerItemObject& d = *decoded.Layers().GetItem(i);
      EXPECT_EQ(m.PictureWidth(), d.DisplayBitmap()->Width()) << rotation << " " << i;
      EXPECT_EQ(m.PictureHeight(), d.DisplayBitmap()->Height()) << rotation << " " << i;
      EXPECT_EQ(m.Offset(), d.Offset());
      EXPECT_EQ(m.DisplayBitmap()->Empty(), rotation % 9000 == 0) << rotation;  // no pixels where it can measure
    }
  }
}

}  // namespace kav
