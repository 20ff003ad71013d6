/*
 * Checks the guide list and the project as holders of state: what they contain after each change,
 * and how often they tell their listeners. Calls that change nothing must not notify, so the
 * counters are compared with exact numbers. The project test fills everything, takes a snapshot,
 * saves and then resets.
 */
#include <gtest/gtest.h>

#include "editor/project/Project.h"
#include "support/TestSupport.h"

namespace kav {

TEST(GuideList, TheLastGuideTakesTheFreedSlotAndChangesAreTold) {
  TGuideList list;
  int told = 0;
  list.OnListChanged = [&] { ++told; };
  // Add returns the index of the new guide, which is the count before the call.
  EXPECT_EQ(list.Add(GuideHorizontal, 0.2), 0);
  EXPECT_EQ(list.Add(GuideVertical, 0.5), 1);
  EXPECT_EQ(list.Add(GuideHorizontal, 0.8), 2);
  EXPECT_EQ(list.Add(2, 0.1), 3);  // no such type: vertical
  list.SetScale(1, 0.25);          // a move is no change of the list
  EXPECT_EQ(told, 4);
  // The list is 0.2, 0.25, 0.8, 0.1 here. The last guide moves into slot 0 and the others stay,
  // giving 0.1, 0.25, 0.8, so an index kept for the last guide is no longer valid.
  list.Delete(0);
  EXPECT_EQ(list.All(), (std::vector<TGuide>{{GuideVertical, 0.1}, {GuideVertical, 0.25}, {GuideHorizontal, 0.8}}));
  // No guide has index 5, so nothing is removed or told. The count of 6 is four adds, one delete
  // and one clear.
  list.Delete(5);
  list.Clear();
  list.Clear();  // already empty: nothing to tell
  EXPECT_EQ(told, 6);
  EXPECT_EQ(list.Count(), 0);
}

TEST(Project, SnapshotListsWhatTheProjectHoldsAndResetEmptiesIt) {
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

  // The snapshot is a separate record, with the full path as the name of each item.
  const TProjectRecord data = project.Snapshot();
  ASSERT_EQ(data.items.size(), 2u);
  EXPECT_EQ(data.items[1].name, (dir / "b.jpg").string());
  EXPECT_EQ(data.items[1].offset, (TPoint{-3, 4}));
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
  // Going back to the default corners is a change as well, so Reset tells the listener a second
  // time.
  EXPECT_EQ(boxTold, 2);
}

}  // namespace kav
