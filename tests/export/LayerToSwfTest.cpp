#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "common/appUtil.h"
#include "editor/export/ExportJob.h"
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
    return driver;
  }
};

// Keeps the frames' pixels as they come, by their index.
struct TKeptFrames : TFrameSink {
  std::mutex lock;
  std::map<size_t, IKImage> frames;
  bool Take(size_t index, const IKImage& frame, TExportFailure&) override {
    std::lock_guard guard(lock);
    frames[index] = IKShare(frame);
    return true;
  }
};

}  // namespace

TEST(FrameGeometry, TheWorkedExample) {
  const TPhotoBox box = BoxToPhotoPixels({0.05, 0.05, 0.95, 0.95}, 0.25, 600, 450);
  EXPECT_EQ(box, (TPhotoBox{120, 90, 2280, 1710}));
  const IKRect crop = CropForItem(box, TPhotoState::FromPath("p.jpg", {10, -4}), 0.25);
  EXPECT_EQ(crop.left, 80);
  EXPECT_EQ(crop.top, 106);
  EXPECT_EQ(crop.right, 2240);
  EXPECT_EQ(crop.bottom, 1726);
  EXPECT_EQ(crop.subX, 0.0);
  // An offset with its fraction: 10.3 work px are 41.2 photo px, so the crop starts 0.2 short of pixel 79.
  TPhotoState exact = TPhotoState::FromPath("p.jpg");
  exact.SetExact(10.3, -4.1);
  const IKRect fine = CropForItem(box, exact, 0.25);
  EXPECT_EQ(fine.left, 79);
  EXPECT_NEAR(fine.subX, -0.2, 1e-9);
  EXPECT_EQ(fine.top, 106);
  EXPECT_NEAR(fine.subY, 0.4, 1e-9);
  EXPECT_EQ(fine.right - fine.left, crop.right - crop.left);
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
    }
    EXPECT_EQ(driver.MovieWidth(), c.movie.first);
    EXPECT_EQ(driver.MovieHeight(), c.movie.second);
  }
}

// A preview's few frames are of photos evenly spaced around the turn.
TEST(FramePlan, ASampleTakesPhotosEvenlyAroundTheTurn) {
  Fixture f;
  for (int i = 0; i < 7; ++i) f.AddPhoto("p" + std::to_string(i) + ".jpg", 64, 48);
  for (auto [count, expected] : std::vector<std::pair<int, std::vector<std::string>>>{
           {3, {"p0.jpg", "p2.jpg", "p4.jpg"}}, {0, {"p0.jpg", "p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg", "p5.jpg", "p6.jpg"}},
           {12, {"p0.jpg", "p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg", "p5.jpg", "p6.jpg"}}}) {
    TLayerToSwf driver = f.Driver(100);
    driver.SetSampleCount(count);
    TExportFailure failure;
    ASSERT_TRUE(driver.Plan(failure)) << failure.detail;
    std::vector<std::string> photos;
    for (const TFrameJob& job : driver.Frames()) photos.push_back(job.photo.filename().string());
    EXPECT_EQ(photos, expected) << count;
  }
}

// Counts the job's steps from whichever thread made them.
struct TStepLog : TExportProgress {
  std::mutex lock;
  std::vector<int> steps;
  std::function<void(int)> onStep;
  void Advanced(int done, int) override {
    // Steps may arrive from several threads at once. The lock stays held during onStep, so
    // callbacks run one at a time, and a callback that led back into Advanced on the same thread
    // would deadlock.
    std::lock_guard g(lock);
    steps.push_back(done);
    if (onStep) onStep(done);
  }
};

TExportRequest PcRequest(const std::filesystem::path& target, int width) {
  TExportRequest request;
  request.kind = TExportKind::PcMovie;
  request.target = target;
  request.width = width;
  return request;
}

TEST(FrameExport, FramesAndTheDataFile) {
  Fixture f;
  f.AddPhoto("a.jpg", 400, 300);
  f.AddPhoto("b.jpg", 400, 300, {5, -3});
  f.AddPhoto("c.jpg", 400, 300);
  f.project.SetRotation(9000);  // turned before the cut: the box refers to the turned photos
  TStepLog log;
  TExportFailure failure;
  std::filesystem::path folder;
  {
    TExportJob job(PcRequest(f.dir / "kavdata.swf", 120));
    ASSERT_TRUE(job.Prepare(f.project, failure)) << failure.detail;
    folder = job.WorkFolder();
    // A folder of the job's own, private to the user.
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    ASSERT_TRUE(job.Run(&log, failure)) << failure.detail;
    EXPECT_EQ(log.steps.size(), 3u);
    EXPECT_GT(job.Plan().MovieHeight(), job.Plan().MovieWidth());  // the photos stand upright now
    SwfFile movie;
    std::string error;
    ASSERT_TRUE(ReadSwfFile((f.dir / "kavdata.swf").string(), movie, error)) << error;
    // Each frame a baseline JPEG of the frame's size, encoded once from its pixels.
    int pictures = 0;
    for (const SwfTag& tag : movie.tags) {
      SwfDefineBits bits;
      if (!ParseDefineBits(tag, bits)) continue;
      std::istringstream in(std::string(bits.data.begin(), bits.data.end()));
      const TJpegSize size = ReadJpegSize(in);  // 0 × 0 unless a baseline JPEG
      EXPECT_EQ(size.Width, 120);
      EXPECT_EQ(size.Height, job.Plan().Frames()[static_cast<size_t>(pictures)].height);
      ++pictures;
    }
    EXPECT_EQ(pictures, 3);
    EXPECT_EQ(movie.frameCount, 3);
    EXPECT_EQ(movie.frameSize.xMax, 120 * 20);
    EXPECT_EQ(movie.frameSize.yMax, job.Plan().MovieHeight() * 20);
  }
  EXPECT_FALSE(std::filesystem::exists(folder));  // the job's folder goes with the job
}

TEST(FrameExport, TwoJobsAtOnceKeepTheirOwnFrames) {
  // Photos of different shapes: a movie holding a frame of the other job would show it in its JPEG sizes.
  Fixture wide, tall;
  for (int i = 0; i < 6; ++i) {
    wide.AddPhoto(std::to_string(i) + ".jpg", 400, 200);
    tall.AddPhoto(std::to_string(i) + ".jpg", 200, 400);
  }
  TExportJob a(PcRequest(wide.dir / "a.swf", 200)), b(PcRequest(tall.dir / "b.swf", 200));
  // Each job reports into its own failure, so the two threads share no result variable.
  TExportFailure fa, fb;
  ASSERT_TRUE(a.Prepare(wide.project, fa) && b.Prepare(tall.project, fb));
  EXPECT_NE(a.WorkFolder(), b.WorkFolder());
  bool okA = false, okB = false;
  // The thread writes okB and fb by reference, so neither may be read before the join.
  std::thread second([&] { okB = b.Run(nullptr, fb); });
  okA = a.Run(nullptr, fa);
  // The join comes before the ASSERT: leaving the test with the thread still joinable would end
  // the whole program.
  second.join();
  ASSERT_TRUE(okA && okB) << fa.detail << fb.detail;
  // At width 200 a 400 × 200 photo becomes 100 high and a 200 × 400 photo 400 high, so the height
  // tells whose frame it is.
  for (const auto& [path, height] : {std::pair{wide.dir / "a.swf", 100}, std::pair{tall.dir / "b.swf", 400}}) {
    SwfFile movie;
    std::string error;
    ASSERT_TRUE(ReadSwfFile(path.string(), movie, error)) << error;
    int pictures = 0;
    for (const SwfTag& tag : movie.tags) {
      if (tag.code != 21) continue;  // DefineBitsJPEG2: id, then the JPEG stream
      std::string jpeg(tag.body.begin() + 2, tag.body.end());
      std::istringstream in(jpeg);
      const TJpegSize size = ReadJpegSize(in);
      EXPECT_EQ(size.Width, 200) << path;
      EXPECT_EQ(size.Height, height) << path;
      ++pictures;
    }
    // Without the count, a movie holding no pictures at all would pass the loop.
    EXPECT_EQ(pictures, 6);
  }
}

TEST(FrameExport, CancelStopsAndKeepsTheEarlierFile) {
  Fixture f;
  for (int i = 0; i < 8; ++i) f.AddPhoto(std::to_string(i) + ".jpg", 400, 300);
  test::WriteText(f.dir / "kavdata.swf", "the earlier movie");
  TExportJob job(PcRequest(f.dir / "kavdata.swf", 100));
  TExportFailure failure;
  ASSERT_TRUE(job.Prepare(f.project, failure));
  TStepLog log;
  // Cancel is called from the reporting thread while the log's lock is held, so it must return
  // without waiting for further steps.
  log.onStep = [&](int) { job.Cancel(); };  // the user presses キャンセル at the first frame
  EXPECT_FALSE(job.Run(&log, failure));
  EXPECT_EQ(failure.kind, TExportFailure::Cancelled);
  // Frames already under way when Cancel comes may still be reported, so the test asks for fewer
  // than all eight and not for exactly one.
  EXPECT_LT(log.steps.size(), 8u);
  EXPECT_EQ(Text(f.dir / "kavdata.swf"), "the earlier movie");
}

TEST(FrameExport, RefusedBeforeAnyWork) {
  Fixture f;
  f.AddPhoto("a.jpg", 400, 300);
  std::filesystem::create_directories(f.dir / "prog" / "template" / "T" / "d");
  std::filesystem::create_directories(f.dir / "pages");
  struct Case {
    TExportRequest request;
    TExportFailure::Kind kind;
  };
  // A page set needs a design and the program folder as well; only the output folder varies
  // between the cases.
  auto page = [&](const std::filesystem::path& out) {
    TExportRequest r = PcRequest(out, 300);
    r.kind = TExportKind::PageSet;
    r.design = f.dir / "prog" / "template" / "T" / "d";
    r.programFolder = f.dir / "prog";
    return r;
  };
  const Case cases[] = {
      {PcRequest(f.dir / "o.swf", 99), TExportFailure::Width},
      {PcRequest(f.dir / "o.swf", 2501), TExportFailure::Width},
      {PcRequest(f.dir / "a.jpg", 300), TExportFailure::Target},            // one of the photos
      {PcRequest(f.dir / "." / "a.jpg", 300), TExportFailure::Target},      // the same photo spelled otherwise
      {PcRequest(f.dir / "none" / "o.swf", 300), TExportFailure::Target},   // no such folder
      {page(f.dir / "prog" / "template" / "T"), TExportFailure::Target},   // inside the installed designs
      {page(f.dir / "missing"), TExportFailure::Target},
  };
  // Two cases name a photo of the project as the target, so its bytes are compared afterwards to
  // show that the refusal came before any writing.
  const auto before = test::ReadBytes(f.dir / "a.jpg");
  for (const Case& c : cases) {
    TExportJob job(c.request);
    TExportFailure failure;
    EXPECT_FALSE(job.Prepare(f.project, failure)) << c.request.target;
    EXPECT_EQ(failure.kind, c.kind) << c.request.target << ": " << failure.detail;
  }
  EXPECT_EQ(test::ReadBytes(f.dir / "a.jpg"), before);
  // The page set's rules pass for an ordinary folder.
  TExportJob fine(page(f.dir / "pages"));
  TExportFailure failure;
  // CheckRequest judges the request alone and takes no project, so nothing is prepared or exported
  // here.
  EXPECT_TRUE(fine.CheckRequest(failure)) << failure.detail;
}

TEST(FrameExport, FailuresNameTheFileAndLeaveTheTarget) {
  Fixture f;
  f.AddPhoto("a.jpg", 400, 300);
  f.AddPhoto("b.jpg", 400, 300);
  test::WriteText(f.dir / "kavdata.swf", "the earlier movie");
  test::WriteText(f.dir / "b.jpg", "\xFF\xD8 no longer a picture");
  TExportJob job(PcRequest(f.dir / "kavdata.swf", 100));
  TExportFailure failure;
  ASSERT_TRUE(job.Prepare(f.project, failure));
  EXPECT_FALSE(job.Run(nullptr, failure));
  EXPECT_EQ(failure.kind, TExportFailure::Photo);
  EXPECT_EQ(failure.file, (f.dir / "b.jpg").string());
  EXPECT_EQ(Text(f.dir / "kavdata.swf"), "the earlier movie");

  // A frame that cannot be written (frame files for the mobile tools, into a folder that is not there).
  Fixture g;
  g.AddPhoto("a.jpg", 400, 300);
  TLayerToSwf unwritable = g.Driver(100);
  std::atomic<bool> cancel{false};
  ASSERT_TRUE(unwritable.Plan(failure));
  TJpegFrameFiles files(1, SwfFrameQuality, g.dir / "no such folder");
  EXPECT_FALSE(unwritable.MakeFrames(files, nullptr, cancel, failure));
  EXPECT_EQ(failure.kind, TExportFailure::Frame);
  EXPECT_NE(failure.file.find("no such folder"), std::string::npos);

  // Nothing to export, and too many photos: refused before any work.
  TProject empty;
  TExportJob idle(PcRequest(f.dir / "x.swf", 500));
  EXPECT_FALSE(idle.Prepare(empty, failure));
  EXPECT_EQ(failure.kind, TExportFailure::NotReady);
  TProject many;
  for (int i = 0; i <= MaxExportPhotos; ++i)
    many.Layers().Add(std::to_string(i) + ".jpg", f.dir / "a.jpg", TDecodedPhoto{Bitmap24(4, 3), Bitmap24(4, 3)});
  TExportJob crowd(PcRequest(f.dir / "x.swf", 500));
  EXPECT_FALSE(crowd.Prepare(many, failure));
  EXPECT_EQ(failure.kind, TExportFailure::TooManyFrames);
  EXPECT_NE(failure.detail.find("1001"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(f.dir / "x.swf"));
}

TEST(FrameExport, ACropOutsideThePhotoIsBlackThere) {
  Fixture f;
  f.AddPhoto("a.jpg", 400, 300, {200, 0});  // moved far right: the box's left part has no photo
  TLayerToSwf driver = f.Driver(100);
  std::atomic<bool> cancel{false};
  TExportFailure failure;
  TKeptFrames kept;
  ASSERT_TRUE(driver.Plan(failure) && driver.MakeFrames(kept, nullptr, cancel, failure)) << failure.detail;
  EXPECT_LT(driver.Frames()[0].crop.left, 0);
  ASSERT_EQ(kept.frames.size(), 1u);
  const Bitmap24 frame = IKBitmapFromDib(kept.frames[0]);
  const uint8_t* px = frame.Row(frame.Height() / 2);
  EXPECT_LT(px[0] + px[1] + px[2], 30);
}

}  // namespace kav
