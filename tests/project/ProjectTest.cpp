/*
 * Checks the in-memory project: its guide list, its photos' state, its change notices and its undo
 * history. Counters in the callbacks show both that a change is told and that a call changing
 * nothing stays silent. Photos are added as ready-made bitmaps, so their paths need no files
 * behind them.
 */
#include <gtest/gtest.h>

#include "editor/project/Project.h"
#include "support/TestSupport.h"

namespace kav {

TEST(GuideList, TheLastGuideTakesTheFreedSlotAndChangesAreTold) {
  TGuideList list;
  int told = 0;
  list.OnListChanged = [&] { ++told; };
  EXPECT_EQ(list.Add(GuideHorizontal, 0.2), 0);
  EXPECT_EQ(list.Add(GuideVertical, 0.5), 1);
  EXPECT_EQ(list.Add(GuideHorizontal, 0.8), 2);
  EXPECT_EQ(list.Add(2, 0.1), 3);  // no such type: vertical
  list.SetScale(1, 0.25);          // a move is no change of the list
  EXPECT_EQ(told, 4);
  // The last guide, vertical at 0.1, moves into slot 0 and the others keep their places. An index
  // held for the last guide is therefore stale after a delete.
  list.Delete(0);
  EXPECT_EQ(list.All(), (std::vector<TGuide>{{GuideVertical, 0.1}, {GuideVertical, 0.25}, {GuideHorizontal, 0.8}}));
  // Three guides are left, so index 5 is out of range and is ignored without a notice. The total
  // of 6 is four adds, one delete and the first Clear.
  list.Delete(5);
  list.Clear();
  list.Clear();  // already empty: nothing to tell
  EXPECT_EQ(told, 6);
  EXPECT_EQ(list.Count(), 0);
}

TEST(Project, StateListsWhatTheProjectHoldsAndResetEmptiesIt) {
  test::TempDir dir;
  TProject project;
  Bitmap24 target;
  project.Layers().SetDrawTarget(&target);
  for (const char* name : {"a.jpg", "b.jpg"})
    project.Layers().Add(name, dir / name, TDecodedPhoto{Bitmap24(40, 30), Bitmap24(40, 30)});
  project.Layers().GetItem(1)->SetOffset({-3, 4});
  project.SetRotation(9000);
  project.Guides().Add(GuideVertical, 0.5);
  int boxTold = 0;
  auto told = project.SubscribeCorners("test", [&](const TBandCorners&) { ++boxTold; });
  project.SetCorners({0.1, 0.2, 0.7, 0.9});
  project.SetCorners({0.1, 0.2, 0.7, 0.9});  // the same corners again: nothing to tell
  project.SetPath(dir / "p.kvj");

  const TProjectState data = project.State();
  ASSERT_EQ(data.photos.size(), 2u);
  EXPECT_EQ(data.photos[1].path, (dir / "b.jpg").string());
  EXPECT_EQ(data.photos[1].offset, (TPoint{-3, 4}));
  EXPECT_EQ(data.rotation, 9000);
  EXPECT_EQ(data.guides, (std::vector<TGuide>{{GuideVertical, 0.5}}));
  EXPECT_EQ(data.corners, (TBandCorners{0.1, 0.2, 0.7, 0.9}));
  EXPECT_EQ(boxTold, 1);

  std::string error;
  ASSERT_TRUE(TPrjSave(project).Save(dir / "p.kvj", error)) << error;
  const auto bytes = test::ReadBytes(dir / "p.kvj");
  EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("[guideItem0]\r\ntype=0\r\nscale=0.5\r\n"), std::string::npos);

  project.Reset();
  EXPECT_FALSE(project.HasItems());
  EXPECT_EQ(project.Rotation(), 0);
  EXPECT_EQ(project.Guides().Count(), 0);
  EXPECT_EQ(project.Corners(), TProject::DefaultCorners);
  EXPECT_TRUE(project.Path().empty());
  // One notice came from the first SetCorners, the second from Reset putting the default corners
  // back.
  EXPECT_EQ(boxTold, 2);
}

// The photos' values live once, in the project's state, in the items' order
// whatever the collection did; a complete change, an undo and a redo each tell
// the state's subscribers, and an undo restores the whole value.
TEST(Project, TheStateIsOneValueKeptInStepAndToldOnEveryChange) {
  test::TempDir dir;
  TProject project;
  Bitmap24 target;
  project.Layers().SetDrawTarget(&target);
  int told = 0;
  auto watch = project.SubscribeState("test", [&](const TProject&) { ++told; });
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
    project.Layers().Add(name, dir / name, TDecodedPhoto{Bitmap24(40, 30), Bitmap24(40, 30)});
  EXPECT_EQ(told, 4);
  auto names = [&] {
    std::string all;
    for (const TPhotoState& p : project.State().photos) all += p.name.substr(0, 1);
    return all;
  };
  TLayerManagement& layers = project.Layers();
  // The order runs abcd, then aebcd after the insert, eabcd after the move, eabc after deleting
  // index 4, and cbae once reversed. The offset given to "c" has to travel with it from place 2 to
  // place 0.
  layers.GetItem(2)->SetOffset({5, 6});  // "c"
  layers.Insert("e.jpg", 1, dir / "e.jpg", TDecodedPhoto{Bitmap24(40, 30), Bitmap24(40, 30)});
  layers.MoveItem(0, 1);
  layers.Delete(4);
  layers.Reverse();
  EXPECT_EQ(names(), "cbae");
  for (int i = 0; i < layers.Count(); ++i) {
    // Addresses are compared, not values: each item must refer to the project's own entry. A copy
    // with equal values would fail, as would a reference left behind when the vector changed.
    EXPECT_EQ(&layers.GetItem(i)->State(), &project.State().photos[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(layers.GetItem(i)->Index(), i);
  }
  EXPECT_EQ(layers.FindByName("c.jpg")->Offset(), (TPoint{5, 6}));
  EXPECT_EQ(project.State().photos[0].path, (dir / "c.jpg").string());

  // Makes the present state the starting point of the history, so the single Undo below returns to
  // "before".
  project.History().Reset(project);
  const TProjectState before = project.State();
  layers.Reorder({"a.jpg", "b.jpg", "c.jpg", "e.jpg"});
  layers.FindByName("a.jpg")->SetOffset({-1, 2});
  project.SetRotation(9000);
  // Cleared after the edits, so that the next check counts the notices of Commit alone.
  told = 0;
  project.History().Commit(project, "items");
  EXPECT_EQ(told, 1);
  const TProjectState after = project.State();
  EXPECT_TRUE(project.History().Undo(project));
  EXPECT_EQ(project.State(), before);
  EXPECT_EQ(layers.FindByName("a.jpg")->Offset(), (TPoint{}));
  EXPECT_TRUE(project.History().Redo(project));
  EXPECT_EQ(project.State(), after);
  EXPECT_EQ(names(), "abce");
  // At least one notice each for the commit, the undo and the redo; more are allowed.
  EXPECT_GE(told, 3);
}

}  // namespace kav
