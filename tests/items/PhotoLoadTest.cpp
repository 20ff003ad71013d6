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

// A sequence keeps the requests' order and every value of their state; the
// next photos decode beside the one being added, but a photo that must be
// looked for is decoded in its turn from the path it was found at; an outcome
// the caller refuses ends the sequence there, and so does a cancel.
TEST(PhotoLoad, ASequenceKeepsItsOrderDecodesAheadAndStopsWhenTold) {
  test::TempDir dir;
  std::vector<TPhotoRequest> requests;
  for (int i = 0; i < 6; ++i) {
    const std::string name = "p" + std::to_string(i) + ".jpg";
    test::SaveJpeg(dir / name, test::PatternBitmap(120 + 10 * i, 90), 90);
    requests.push_back({TPhotoState::FromPath((dir / name).string(), {i, -i}), std::nullopt});
  }
  std::filesystem::create_directory(dir / "moved");
  std::filesystem::rename(dir / "p3.jpg", dir / "moved" / "p3.jpg");
  requests.insert(requests.begin() + 2, TPhotoRequest{});  // an entry without a path: passed over

  TLayerManagement layers;
  Bitmap24 work;
  layers.SetDrawTarget(&work);
  TPhotoLoadHooks hooks;
  std::vector<std::string> asked;
  hooks.resolveMissing = [&](const std::string& stored) {
    asked.push_back(stored);
    return (dir / "moved" / "p3.jpg").string();
  };
  std::vector<size_t> before;
  TPhotoSequence sequence;
  sequence.ahead = 2;
  sequence.before = [&](size_t i) { before.push_back(i); };
  const std::vector<TPhotoAdded> all = LoadPhotos(layers, requests, hooks, sequence);
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(before.size(), 7u);
  EXPECT_EQ(asked, (std::vector<std::string>{(dir / "p3.jpg").string()}));
  ASSERT_EQ(layers.Count(), 6);
  for (int i = 0; i < 6; ++i) {
    const TLayerItemObject& item = *layers.GetItem(i);
    EXPECT_EQ(item.Name(), "p" + std::to_string(i) + ".jpg");
    EXPECT_EQ(item.Offset(), (TPoint{i, -i}));
    EXPECT_TRUE(item.Readable()) << i;
    // Each picture is its own file's, at the collection's scale, ahead or not.
    const auto own = TLayerItemObject::DecodePhoto(item.FileName(), layers.GetWorkScale());
    EXPECT_EQ(item.PictureWidth(), own->display.Width()) << i;
  }
  EXPECT_EQ(layers.GetItem(3)->FileName(), (dir / "moved" / "p3.jpg").string());

  TLayerManagement second;
  second.SetDrawTarget(&work);
  sequence.after = [](size_t, const TPhotoAdded& added) { return added.name != "p1.jpg"; };
  EXPECT_EQ(LoadPhotos(second, requests, hooks, sequence).size(), 2u);
  EXPECT_EQ(second.Count(), 2);

  TLayerManagement third;
  third.SetDrawTarget(&work);
  sequence.after = {};
  sequence.cancelled = [&] { return third.Count() == 4; };
  EXPECT_EQ(LoadPhotos(third, requests, hooks, sequence).size(), 4u);
  EXPECT_EQ(third.Count(), 4);
}

}  // namespace kav
