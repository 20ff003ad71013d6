#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

#include "common/appUtil.h"
#include "editor/export/LayerToSwf.h"
#include "editor/export/SwfList.h"
#include "editor/project/Project.h"
#include "support/TestSupport.h"
#include "swf/SWFTools.h"
#include "swf/SwfReader.h"

namespace kav {

namespace {

std::string Text(const std::filesystem::path& p) {
  auto bytes = test::ReadBytes(p);
  return std::string(bytes.begin(), bytes.end());
}

// A project of photos made in `dir`, loaded as the editor loads them.
struct Fixture {
  test::TempDir dir;
  TProject project;
  Bitmap24 work;

  Fixture() { project.Layers().SetDrawTarget(&work); }
  void AddPhoto(const std::string& name, int width, int height, TPoint offset = {}) {
    test::SaveJpeg(dir / name, test::PatternBitmap(width, height), 92);
    if (project.Layers().Count() == 0) project.Layers().SetWorkScale(FitScale(dir / name));
    project.Layers().Add(name, dir / name);
    project.Layers().FindByName(name)->SetOffset(offset);
  }
  TLayerToSwf Driver(int width) {
    TLayerToSwf driver;
    driver.SetHeadless(project, width);
    driver.SetFolder(dir / "frames");
    std::filesystem::create_directory(dir / "frames");
    return driver;
  }
};

}  // namespace

TEST(FrameGeometry, TheWorkedExample) {
  const TPhotoBox box = BoxToPhotoPixels({0.05, 0.05, 0.95, 0.95}, 0.25, 600, 450);
  EXPECT_EQ(box, (TPhotoBox{120, 90, 2280, 1710}));
  const IKRect crop = CropForItem(box, {10, -4}, 0.25);
  EXPECT_EQ(crop.left, 80);
  EXPECT_EQ(crop.top, 106);
  EXPECT_EQ(crop.right, 2240);
  EXPECT_EQ(crop.bottom, 1726);
  // Exact halves go to the even neighbour.
  const TPhotoBox halves = BoxToPhotoPixels({0.125, 0.0625, 0.5, 0.5}, 1.0, 100, 216);
  EXPECT_EQ(halves.left, 12);  // 12.5
  EXPECT_EQ(halves.top, 14);   // 13.5
}

TEST(FramePlan, SizesAndTheSideLimit) {
  // Work scale 0.25: photos of 2400 × 1800 are 600 × 450 work pixels.
  struct Case {
    std::vector<TPoint> offsets;
    TBandCorners box;
    int outputWidth;
    std::vector<std::pair<int, int>> frames;
    std::pair<int, int> movie;
  };
  const Case cases[] = {
      {{{10, -4}}, {0.05, 0.05, 0.95, 0.95}, 500, {{500, 375}}, {500, 375}},
      // A 1000 × 1500 crop at width 2000 would be 3000 high: 1667 × 2500. The next
      // frame starts from 1667, where the same crop comes to 2500.5 high and is
      // lowered once more.
      {{{0, 0}, {0, 0}},
       {0.25, 0.0, 0.25 + 1000.0 / 2400, 1500.0 / 1800},
       2000,
       {{1667, 2500}, {1666, 2500}},
       {1666, 2500}},
      // A flat crop wider than the limit is lowered too: 2400 × 450 at 3000 → 562 → 2500 × 468.
      {{{0, 0}}, {0.0, 0.0, 1.0, 0.25}, 3000, {{2500, 468}}, {2500, 468}},
  };
  for (const Case& c : cases) {
    Fixture f;
    for (size_t i = 0; i < c.offsets.size(); ++i) f.AddPhoto(std::to_string(i) + ".jpg", 2400, 1800, c.offsets[i]);
    ASSERT_DOUBLE_EQ(f.project.Layers().GetWorkScale(), 0.25);
    f.project.SetCorners(c.box);
    TLayerToSwf driver = f.Driver(c.outputWidth);
    TExportFailure failure;
    ASSERT_TRUE(driver.Plan(failure)) << failure.detail;
    ASSERT_EQ(driver.Frames().size(), c.frames.size());
    for (size_t i = 0; i < c.frames.size(); ++i) {
      EXPECT_EQ(driver.Frames()[i].width, c.frames[i].first) << i;
      EXPECT_EQ(driver.Frames()[i].height, c.frames[i].second) << i;
      EXPECT_EQ(driver.Frames()[i].frame.filename(), std::to_string(i) + ".jpg");
    }
    EXPECT_EQ(driver.MovieWidth(), c.movie.first);
    EXPECT_EQ(driver.MovieHeight(), c.movie.second);
  }
}

TEST(FrameExport, FramesAndTheDataFile) {
  Fixture f;
  f.AddPhoto("a.jpg", 400, 300);
  f.AddPhoto("b.jpg", 400, 300, {5, -3});
  f.AddPhoto("c.jpg", 400, 300);
  f.project.SetRotation(9000);  // turned before the cut: the box refers to the turned photos
  test::WriteText(f.dir / "frames" / "0.jpg", "an older, longer file that must not survive in part");
  TLayerToSwf driver = f.Driver(120);
  std::atomic<bool> cancel{false};
  std::vector<int> steps;
  std::mutex lock;
  TExportFailure failure;
  ASSERT_TRUE(driver.Run(f.dir / "kavdata.swf", [&](int done) {
                           std::lock_guard g(lock);
                           steps.push_back(done);
                         },
                         cancel, failure))
      << failure.detail;
  EXPECT_EQ(steps.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    std::ifstream frame(f.dir / "frames" / (std::to_string(i) + ".jpg"), std::ios::binary);
    const TJpegSize size = ReadJpegSize(frame);  // 0 × 0 unless a baseline JPEG
    EXPECT_EQ(size.Width, 120);
    EXPECT_EQ(size.Height, driver.Frames()[static_cast<size_t>(i)].height);
  }
  EXPECT_GT(driver.MovieHeight(), driver.MovieWidth());  // the photos stand upright now
  SwfFile movie;
  std::string error;
  ASSERT_TRUE(ReadSwfFile((f.dir / "kavdata.swf").string(), movie, error)) << error;
  EXPECT_EQ(movie.frameCount, 3);
  EXPECT_EQ(movie.frameSize.xMax, 120 * 20);
  EXPECT_EQ(movie.frameSize.yMax, driver.MovieHeight() * 20);
}

TEST(FrameExport, FailuresNameTheFileAndLeaveTheTarget) {
  Fixture f;
  f.AddPhoto("a.jpg", 400, 300);
  f.AddPhoto("b.jpg", 400, 300);
  test::WriteText(f.dir / "kavdata.swf", "the earlier movie");
  test::WriteText(f.dir / "b.jpg", "\xFF\xD8 no longer a picture");
  TLayerToSwf driver = f.Driver(100);
  std::atomic<bool> cancel{false};
  TExportFailure failure;
  EXPECT_FALSE(driver.Run(f.dir / "kavdata.swf", nullptr, cancel, failure));
  EXPECT_EQ(failure.kind, TExportFailure::Photo);
  EXPECT_EQ(failure.file, (f.dir / "b.jpg").string());
  EXPECT_EQ(Text(f.dir / "kavdata.swf"), "the earlier movie");

  // A frame that cannot be written.
  Fixture g;
  g.AddPhoto("a.jpg", 400, 300);
  TLayerToSwf unwritable = g.Driver(100);
  unwritable.SetFolder(g.dir / "no such folder");
  EXPECT_FALSE(unwritable.Run(g.dir / "kavdata.swf", nullptr, cancel, failure));
  EXPECT_EQ(failure.kind, TExportFailure::Frame);
  EXPECT_NE(failure.file.find("no such folder"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(g.dir / "kavdata.swf"));

  // Nothing to export, and too many photos: refused before any work.
  TProject empty;
  TLayerToSwf idle;
  idle.SetProject(&empty);
  idle.SetWorkBitmapSize(100, 100);
  idle.SetOutputWidth(500);
  EXPECT_FALSE(idle.Plan(failure));
  EXPECT_EQ(failure.kind, TExportFailure::NotReady);
  TProject many;
  for (int i = 0; i <= TSwfList::MaxFrames; ++i)
    many.Layers().Add(std::to_string(i) + ".jpg", f.dir / "a.jpg", TDecodedPhoto{Bitmap24(4, 3), Bitmap24(4, 3)});
  TLayerToSwf crowd;
  crowd.SetProject(&many);
  crowd.SetWorkBitmapSize(100, 100);
  crowd.SetOutputWidth(500);
  crowd.SetFolder(f.dir / "frames");
  EXPECT_FALSE(crowd.Plan(failure));
  EXPECT_EQ(failure.kind, TExportFailure::TooManyFrames);
  EXPECT_NE(failure.detail.find("1001"), std::string::npos);
}

TEST(FrameExport, ACropOutsideThePhotoIsBlackThere) {
  Fixture f;
  f.AddPhoto("a.jpg", 400, 300, {200, 0});  // moved far right: the box's left part has no photo
  TLayerToSwf driver = f.Driver(100);
  std::atomic<bool> cancel{false};
  TExportFailure failure;
  ASSERT_TRUE(driver.Run(f.dir / "kavdata.swf", nullptr, cancel, failure)) << failure.detail;
  EXPECT_LT(driver.Frames()[0].crop.left, 0);
  const Bitmap24 frame = IKBitmapFromDib(IKFileLoad(driver.Frames()[0].frame));
  const uint8_t* px = frame.Row(frame.Height() / 2);
  EXPECT_LT(px[0] + px[1] + px[2], 30);
}

}  // namespace kav
