// Frames kept from one export for the next.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include <opencv2/imgproc.hpp>

#include "common/appUtil.h"
#include "editor/export/ExportJob.h"
#include "editor/export/FrameCache.h"
#include "editor/project/Project.h"
#include "support/TestSupport.h"

namespace kav {
namespace fs = std::filesystem;

namespace {

TFrameKey KeyOf(const fs::path& photo) { return {photo, 0, {0, 0, 40, 30}, 20, 15, {}}; }

// A frame whose every pixel differs from its neighbours', so any change of a byte shows.
IKImage Frame(int width, int height, int seed) {
  Bitmap24 pixels(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width * 3; ++x) pixels.Row(y)[x] = static_cast<uint8_t>((x * 7 + y * 13 + seed) % 251);
  return IKDibFromBitmap(pixels);
}

// The photos, saved as JPEG into `dir` under their names, added to `project` as a user adds them.
void AddPhotos(TProject& project, const fs::path& dir, const std::vector<std::pair<const char*, Bitmap24>>& shots) {
  for (const auto& [name, shot] : shots) {
    test::SaveJpeg(dir / name, shot, 92);
    if (project.Layers().Count() == 0) project.Layers().SetWorkScale(FitScale(dir / name));
    project.Layers().Add(name, dir / name);
  }
}

// A product (a rust-coloured box) on a plain grey backdrop, `shift` pixels to the right.
Bitmap24 ProductShot(int width, int height, int shift) {
  Bitmap24 b(width, height, 205);
  for (int y = height * 3 / 10; y < height * 4 / 5; ++y)
    for (int x = width * 3 / 8 + shift; x < width * 13 / 20 + shift; ++x)
      b.Row(y)[3 * x] = 150, b.Row(y)[3 * x + 1] = 60, b.Row(y)[3 * x + 2] = 30;
  return b;
}

// The project exported to `target` with the backdrop `mode`; "" when it
// worked, else what failed.
std::string KeyedExport(const TProject& project, const fs::path& target, const char* mode, int width,
                        TFrameCache* cache = nullptr, TExportKind kind = TExportKind::PcMovie) {
  TExportRequest request;
  request.kind = kind;
  request.target = target;
  request.width = width;
  request.frameCache = cache;
  TBackdropSetting backdrop;
  ParseBackdropMode(mode, backdrop);
  request.backdrop = backdrop;
  TExportJob job(request);
  TExportFailure failure;
  const bool ok = job.Prepare(project, failure) && job.Run(nullptr, failure);
  return ok ? std::string() : failure.detail.empty() ? "failed" : failure.detail;
}

bool SamePixels(const IKImage& a, const IKImage& b) {
  const Bitmap24 x = IKBitmapFromDib(a), y = IKBitmapFromDib(b);
  return !x.Empty() && x.Width() == y.Width() && x.Height() == y.Height() &&
         std::equal(x.Data(), x.Data() + x.Stride() * x.Height(), y.Data());
}

}  // namespace

TEST(FrameCache, FindsAFrameOnlyByAllThatDecidesItAndGivesItsPixelsExactly) {
  test::TempDir dir;
  test::WriteText(dir / "photo.jpg", "photo bytes");
  TFrameCache cache;
  const TFrameKey key = KeyOf(dir / "photo.jpg");
  EXPECT_TRUE(cache.Fetch(key).Empty());
  const IKImage frame = Frame(20, 15, 1);
  cache.Keep(key, frame);
  const IKImage back = cache.Fetch(key);
  ASSERT_FALSE(back.Empty());
  EXPECT_TRUE(SamePixels(back, frame));  // not re-encoded: the pixels as made

  const std::vector<std::function<void(TFrameKey&)>> changes = {
      [](TFrameKey& k) { k.crop.left = 1; }, [](TFrameKey& k) { k.width = 21; },
      [](TFrameKey& k) { k.rotation = 9000; }, [](TFrameKey& k) { k.variant = "backdrop white"; }};
  for (size_t i = 0; i < changes.size(); ++i) {
    TFrameKey other = key;
    changes[i](other);
    EXPECT_TRUE(cache.Fetch(other).Empty()) << i;
  }
  // Another picture of the same size put in its place with the time set back (touch -r): made anew.
  const auto time = fs::last_write_time(dir / "photo.jpg");
  test::WriteText(dir / "swap.jpg", "PHOTO BYTES");
  fs::last_write_time(dir / "swap.jpg", time);
  fs::rename(dir / "swap.jpg", dir / "photo.jpg");
  EXPECT_TRUE(cache.Fetch(key).Empty());
  // The photo itself changed (its size and time): made anew.
  test::WriteText(dir / "photo.jpg", "other photo bytes");
  EXPECT_TRUE(cache.Fetch(key).Empty());
  fs::remove(dir / "photo.jpg");
  EXPECT_TRUE(cache.Fetch(key).Empty());
}

TEST(FrameCache, BoundedLeastRecentlyUsedFirstAndRemovedWithTheCache) {
  test::TempDir dir;
  const IKImage frame = Frame(10, 10, 2);  // 300 bytes of pixels
  std::vector<TFrameKey> keys;
  for (int i = 0; i < 4; ++i) {
    test::WriteText(dir / ("p" + std::to_string(i)), "p");
    keys.push_back(KeyOf(dir / ("p" + std::to_string(i))));
  }
  fs::path folder;
  {
    TFrameCache cache(750);
    cache.Keep(keys[0], frame);
    cache.Keep(keys[1], frame);
    ASSERT_FALSE(cache.Fetch(keys[0]).Empty());  // 0 is now the most recent
    cache.Keep(keys[2], frame);                  // 900 bytes: 1 goes
    EXPECT_EQ(cache.Count(), 2);
    EXPECT_EQ(cache.Bytes(), 600u);
    EXPECT_FALSE(cache.Fetch(keys[0]).Empty());
    EXPECT_TRUE(cache.Fetch(keys[1]).Empty());
    EXPECT_FALSE(cache.Fetch(keys[2]).Empty());
    folder = cache.Folder();
    EXPECT_TRUE(fs::is_directory(folder));
  }
  EXPECT_FALSE(fs::exists(folder));
}

// A project of photos saved in a folder of its own, drawn as the window draws it.
class TPhotoProject : public ::testing::Test {
 protected:
  TPhotoProject() { project.Layers().SetDrawTarget(&work); }
  test::TempDir dir;
  TProject project;
  Bitmap24 work;
};
class FrameCacheExport : public TPhotoProject {};
class BackdropExport : public TPhotoProject {};

// A second export with the same settings takes every frame from the cache:
// here it succeeds although the photos can no longer be decoded (same size and time).
TEST_F(FrameCacheExport, ASecondExportOnlyWritesTheDataFile) {
  AddPhotos(project, dir.path(), {{"a.jpg", test::PatternBitmap(400, 300)}, {"b.jpg", test::PatternBitmap(400, 300)}});
  TFrameCache cache;
  auto exportTo = [&](const fs::path& target, TFrameCache* frames) {
    TExportRequest request;
    request.target = target;
    request.width = 120;
    request.frameCache = frames;
    TExportJob job(request);
    TExportFailure failure;
    const bool ok = job.Prepare(project, failure) && job.Run(nullptr, failure);
    return ok ? std::string() : failure.detail.empty() ? "failed" : failure.detail;
  };
  ASSERT_EQ(exportTo(dir / "first.swf", &cache), "");
  EXPECT_EQ(cache.Count(), 2);
  EXPECT_EQ(cache.Served(), 0);
  EXPECT_EQ(exportTo(dir / "second.swf", &cache), "");
  EXPECT_EQ(cache.Served(), 2);  // no photo decoded again
  EXPECT_EQ(test::ReadBytes(dir / "second.swf"), test::ReadBytes(dir / "first.swf"));
}

// A keyed backdrop is kept with the frames: a second export of the same
// setting keys nothing again and writes the same bytes; another setting keys
// anew; a transparent key keeps its alpha too.
TEST_F(FrameCacheExport, KeyedFramesAreKeptForTheSameBackdrop) {
  // A product on a plain backdrop, a little further right in the second photo.
  AddPhotos(project, dir.path(), {{"a.jpg", ProductShot(400, 300, 0)}, {"b.jpg", ProductShot(400, 300, 20)}});
  TFrameCache cache;
  auto exportTo = [&](const fs::path& target, const char* mode, TExportKind kind = TExportKind::PcMovie) {
    return KeyedExport(project, target, mode, 200, &cache, kind);
  };
  ASSERT_EQ(exportTo(dir / "first.swf", "white"), "");
  const int made = cache.Count();
  EXPECT_EQ(made, 4);  // each frame as made, and keyed
  EXPECT_EQ(cache.Served(), 0);
  ASSERT_EQ(exportTo(dir / "second.swf", "white"), "");
  EXPECT_EQ(cache.Count(), made);
  EXPECT_EQ(cache.Served(), 4);  // each frame as made and as keyed: nothing decoded or keyed again
  EXPECT_EQ(test::ReadBytes(dir / "second.swf"), test::ReadBytes(dir / "first.swf"));
  ASSERT_EQ(exportTo(dir / "blue.swf", "#203080"), "");
  EXPECT_EQ(cache.Count(), made + 2);
  EXPECT_NE(test::ReadBytes(dir / "blue.swf"), test::ReadBytes(dir / "first.swf"));
  ASSERT_EQ(exportTo(dir / "t1.webp", "transparent", TExportKind::AnimatedWebp), "");
  EXPECT_EQ(cache.Count(), made + 6);  // the keyed frames and their alpha
  const int served = cache.Served();
  ASSERT_EQ(exportTo(dir / "t2.webp", "transparent", TExportKind::AnimatedWebp), "");
  EXPECT_EQ(cache.Count(), made + 6);
  EXPECT_EQ(cache.Served(), served + 6);
  EXPECT_EQ(test::ReadBytes(dir / "t2.webp"), test::ReadBytes(dir / "t1.webp"));
}

// A keyed export leaves the imaging library's threads as they are while it
// runs: changing them under another thread's parallel loop (the window's view,
// a second export) brings the library down.
TEST_F(BackdropExport, LeavesTheLibrarysThreadsAlone) {
  std::vector<std::pair<const char*, Bitmap24>> shots;
  static const char* names[] = {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"};
  for (int i = 0; i < 6; ++i) shots.emplace_back(names[i], ProductShot(640, 480, 10 * i));
  AddPhotos(project, dir.path(), shots);
  const int threads = cv::getNumThreads();
  std::atomic<bool> done{false};
  std::atomic<int> seen{0}, changed{0};
  std::thread other([&] {
    cv::Mat picture(480, 640, CV_32FC3, cv::Scalar(100, 120, 140)), smaller;
    while (!done) {
      cv::resize(picture, smaller, cv::Size(), 0.5, 0.5, cv::INTER_AREA);  // a parallel loop of its own
      if (cv::getNumThreads() != threads) ++changed;
      ++seen;
    }
  });
  const std::string failed = KeyedExport(project, dir / "white.swf", "white", 480);
  done = true;
  other.join();
  EXPECT_EQ(failed, "");
  EXPECT_GT(seen, 0);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(cv::getNumThreads(), threads);
}

}  // namespace kav
