// Frames kept from one export for the next.
#include <gtest/gtest.h>

#include <functional>

#include "common/appUtil.h"
#include "editor/export/ExportJob.h"
#include "editor/export/FrameCache.h"
#include "editor/project/Project.h"
#include "support/TestSupport.h"

namespace kav {
namespace fs = std::filesystem;

namespace {

TFrameKey KeyOf(const fs::path& photo) { return {photo, 0, {0, 0, 40, 30}, 20, 15, 85}; }

}  // namespace

TEST(FrameCache, FindsAFrameOnlyByAllThatDecidesIt) {
  test::TempDir dir;
  test::WriteText(dir / "photo.jpg", "photo bytes");
  test::WriteText(dir / "frame.jpg", "frame bytes");
  TFrameCache cache;
  const TFrameKey key = KeyOf(dir / "photo.jpg");
  EXPECT_FALSE(cache.Fetch(key, dir / "out.jpg"));
  cache.Keep(key, dir / "frame.jpg");
  ASSERT_TRUE(cache.Fetch(key, dir / "out.jpg"));
  EXPECT_EQ(test::ReadBytes(dir / "out.jpg"), test::ReadBytes(dir / "frame.jpg"));

  const std::vector<std::function<void(TFrameKey&)>> changes = {
      [](TFrameKey& k) { k.crop.left = 1; }, [](TFrameKey& k) { k.width = 21; },
      [](TFrameKey& k) { k.rotation = 9000; }, [](TFrameKey& k) { k.quality = 90; }};
  for (size_t i = 0; i < changes.size(); ++i) {
    TFrameKey other = key;
    changes[i](other);
    EXPECT_FALSE(cache.Fetch(other, dir / "out2.jpg")) << i;
  }
  // Another picture of the same size put in its place with the time set back (touch -r): made anew.
  const auto time = fs::last_write_time(dir / "photo.jpg");
  test::WriteText(dir / "swap.jpg", "PHOTO BYTES");
  fs::last_write_time(dir / "swap.jpg", time);
  fs::rename(dir / "swap.jpg", dir / "photo.jpg");
  EXPECT_FALSE(cache.Fetch(key, dir / "out3.jpg"));
  // The photo itself changed (its size and time): made anew.
  test::WriteText(dir / "photo.jpg", "other photo bytes");
  EXPECT_FALSE(cache.Fetch(key, dir / "out3.jpg"));
  fs::remove(dir / "photo.jpg");
  EXPECT_FALSE(cache.Fetch(key, dir / "out3.jpg"));
}

TEST(FrameCache, BoundedLeastRecentlyUsedFirstAndRemovedWithTheCache) {
  test::TempDir dir;
  test::WriteText(dir / "frame.jpg", std::string(100, 'x'));
  std::vector<TFrameKey> keys;
  for (int i = 0; i < 4; ++i) {
    test::WriteText(dir / ("p" + std::to_string(i)), "p");
    keys.push_back(KeyOf(dir / ("p" + std::to_string(i))));
  }
  fs::path folder;
  {
    TFrameCache cache(250);
    cache.Keep(keys[0], dir / "frame.jpg");
    cache.Keep(keys[1], dir / "frame.jpg");
    ASSERT_TRUE(cache.Fetch(keys[0], dir / "o.jpg"));  // 0 is now the most recent
    cache.Keep(keys[2], dir / "frame.jpg");           // 300 bytes: 1 goes
    EXPECT_EQ(cache.Count(), 2);
    EXPECT_EQ(cache.Bytes(), 200u);
    EXPECT_TRUE(cache.Fetch(keys[0], dir / "o.jpg"));
    EXPECT_FALSE(cache.Fetch(keys[1], dir / "o.jpg"));
    EXPECT_TRUE(cache.Fetch(keys[2], dir / "o.jpg"));
    folder = cache.Folder();
    EXPECT_TRUE(fs::is_directory(folder));
  }
  EXPECT_FALSE(fs::exists(folder));
}

// A second export with the same settings takes every frame from the cache:
// here it succeeds although the photos can no longer be decoded (same size and time).
TEST(FrameCache, ASecondExportOnlyWritesTheDataFile) {
  test::TempDir dir;
  TProject project;
  Bitmap24 work;
  project.Layers().SetDrawTarget(&work);
  for (const char* name : {"a.jpg", "b.jpg"}) {
    test::SaveJpeg(dir / name, test::PatternBitmap(400, 300), 92);
    if (project.Layers().Count() == 0) project.Layers().SetWorkScale(FitScale(dir / name));
    project.Layers().Add(name, dir / name);
  }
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

}  // namespace kav
