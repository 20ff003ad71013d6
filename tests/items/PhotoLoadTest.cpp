#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/appUtil.h"
#include "editor/items/LayerManagement.h"
#include "editor/items/PhotoLoad.h"
#include "support/TestSupport.h"

namespace kav {

TEST(PhotoLoad, EveryOutcomeOfAddingOnePhoto) {
  test::TempDir dir;
  test::SaveJpeg(dir / "a.jpg", test::PatternBitmap(800, 600), 90);
  test::SaveJpeg(dir / "b.jpg", test::PatternBitmap(400, 300), 90);
  std::filesystem::create_directory(dir / "other");
  test::SaveJpeg(dir / "other" / "a.jpg", test::PatternBitmap(80, 60), 90);
  test::WriteText(dir / "broken.jpg", "\xFF\xD8 not a picture");
  ASSERT_EQ(::mkfifo((dir / "pipe.jpg").c_str(), 0600), 0);
  TLayerManagement layers;
  Bitmap24 work;
  layers.SetDrawTarget(&work);
  int ownerCalls = 0;
  TPhotoLoadHooks hooks;
  hooks.onOwnerThread = [&](const std::function<void()>& work) {
    ++ownerCalls;
    work();
  };
  struct Row {
    std::string path;
    TPhotoOutcome outcome;
    int count;  // items afterwards
  };
  const Row rows[] = {
      {(dir / "a.jpg").string(), TPhotoOutcome::Added, 1},
      {(dir / "other" / "a.jpg").string(), TPhotoOutcome::NotUnique, 1},  // the same name
      {(dir / "broken.jpg").string(), TPhotoOutcome::Unreadable, 2},      // added, with its mark
      {(dir / "pipe.jpg").string(), TPhotoOutcome::Missing, 2},           // never opened: it would block
      {(dir / "gone.jpg").string(), TPhotoOutcome::Missing, 2},
  };
  for (const Row& row : rows) {
    const TPhotoAdded added = AddPhoto(layers, {TPhotoState::FromPath(row.path, {3, 4}), std::nullopt}, hooks);
    EXPECT_EQ(added.outcome, row.outcome) << row.path;
    EXPECT_EQ(layers.Count(), row.count) << row.path;
  }
  EXPECT_GT(ownerCalls, 0);
  EXPECT_DOUBLE_EQ(layers.GetWorkScale(), FitScale(dir / "a.jpg"));  // from the first photo only
  EXPECT_EQ(layers.FindByName("a.jpg")->Offset(), (TPoint{3, 4}));

  // A moved photo is asked for; the answer is used, and inserted where asked.
  hooks.resolveMissing = [&](const std::string& stored) {
    EXPECT_EQ(stored, (dir / "moved" / "b.jpg").string());
    return (dir / "b.jpg").string();
  };
  const TPhotoAdded moved = AddPhoto(layers, {TPhotoState::FromPath((dir / "moved" / "b.jpg").string()), 0}, hooks);
  EXPECT_EQ(moved.outcome, TPhotoOutcome::Added);
  EXPECT_EQ(moved.path, (dir / "b.jpg").string());
  EXPECT_EQ(layers.GetItem(0)->Name(), "b.jpg");
  hooks.resolveMissing = [](const std::string&) { return std::string(); };  // given up
  EXPECT_EQ(AddPhoto(layers, {TPhotoState::FromPath((dir / "gone.jpg").string()), std::nullopt}, hooks).outcome,
            TPhotoOutcome::Missing);
  EXPECT_EQ(layers.Count(), 3);
}

}  // namespace kav
