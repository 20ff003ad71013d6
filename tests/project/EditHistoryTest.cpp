/*
 * Checks undo and redo on a project. An edit is made on the project first and Commit then records
 * the state it left under a label; Undo and Redo put recorded states back into the project. Reset
 * sets the starting point, so it has to come after the items are added. The tests compare whole
 * states, offsets and the item order after such walks.
 */
#include <gtest/gtest.h>

#include "editor/project/EditHistory.h"
#include "editor/project/Project.h"
#include "support/TestSupport.h"

namespace kav {

namespace {

// Three photos with ready-made pictures; the files themselves are never written.
struct History : ::testing::Test {
  test::TempDir dir;
  TProject project;
  Bitmap24 work;

  void SetUp() override {
    project.Layers().SetDrawTarget(&work);
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
      project.Layers().Add(name, dir / name, TDecodedPhoto{Bitmap24(40, 30), Bitmap24(40, 30)});
    // The starting point must already hold the three photos, or the first Commit would see them as
    // added and start the history afresh.
    project.History().Reset(project);
  }
  // The name must belong to an item, as the result is dereferenced at once.
  TLayerItemObject& Item(const char* name) { return *project.Layers().FindByName(name); }
  std::vector<std::string> Order() const {
    std::vector<std::string> names;
    for (int i = 0; i < project.Layers().Count(); ++i) names.push_back(project.Layers().GetItem(i)->Name());
    return names;
  }
};

}  // namespace

TEST_F(History, EveryKindOfEditGoesBackAndComesAgain) {
  TEditHistory& h = project.History();
  const TProjectState start = project.State();
  // A whole-sequence change: every offset at once is one step.
  Item("a.jpg").SetOffset({3, -1});
  Item("b.jpg").SetOffset({-2, 5});
  Item("c.jpg").SetOffset({7, 7});
  h.Commit(project, "align");
  project.SetCorners({0.1, 0.2, 0.8, 0.9});
  h.Commit(project, "box");
  project.Guides().Add(GuideVertical, 0.25);
  h.Commit(project, "guide");
  project.Layers().Reverse();
  // Reversing and turning share one Commit and so go back together.
  project.SetRotation(9000);
  h.Commit(project, "items");
  const TProjectState end = project.State();

  // Four commits, so four steps back; the fifth Undo finds nothing and returns false.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(h.Undo(project)) << i;
  EXPECT_FALSE(h.Undo(project));
  EXPECT_EQ(project.State(), start);
  EXPECT_EQ(Order(), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
  EXPECT_EQ(project.Corners(), TProject::DefaultCorners);

  EXPECT_TRUE(h.Redo(project));  // the alignment, as one step
  EXPECT_EQ(Item("b.jpg").Offset(), (TPoint{-2, 5}));
  EXPECT_EQ(project.Corners(), TProject::DefaultCorners);
  // Runs until Redo returns false, which it does once the last step is back.
  while (h.Redo(project)) {
  }
  EXPECT_EQ(project.State(), end);
  EXPECT_EQ(h.Present(), end);
}

TEST_F(History, NudgesMergeANewEditDropsRedoAndAddedItemsStartAfresh) {
  TEditHistory& h = project.History();
  for (int i = 1; i <= 5; ++i) {
    Item("a.jpg").SetOffset({i, 0});
    h.Commit(project, "nudge a.jpg", true);
  }
  h.Commit(project, "nudge a.jpg", true);  // nothing changed: nothing recorded
  Item("b.jpg").SetOffset({0, 1});
  // Merging needs the same label: this nudge has another one and becomes a step of its own.
  h.Commit(project, "nudge b.jpg", true);
  EXPECT_TRUE(h.Undo(project));
  // The label names the step the next Undo would take back.
  EXPECT_EQ(h.UndoLabel(), "nudge a.jpg");
  EXPECT_TRUE(h.Undo(project));
  EXPECT_EQ(Item("a.jpg").Offset(), (TPoint{0, 0}));  // five nudges, one step
  EXPECT_TRUE(h.CanRedo());

  Item("c.jpg").SetOffset({9, 9});
  h.Commit(project, "move");
  EXPECT_FALSE(h.CanRedo());  // a new edit drops what was undone

  project.Layers().Add("d.jpg", dir / "d.jpg", TDecodedPhoto{Bitmap24(40, 30), Bitmap24(40, 30)});
  h.Commit(project, "items");
  EXPECT_FALSE(h.CanUndo());  // an added photo cannot be taken back: the history starts afresh
  EXPECT_EQ(Item("c.jpg").Offset(), (TPoint{9, 9}));
}

TEST_F(History, AStepThatNoLongerFitsTheItemsIsRefused) {
  TEditHistory& h = project.History();
  Item("a.jpg").SetOffset({4, 4});
  h.Commit(project, "move");
  // The recorded step knows three items and the project now has two. Undo must refuse and leave
  // the project as it is.
  project.Layers().Delete(0);  // removed without a commit in between
  EXPECT_FALSE(h.Undo(project));
  EXPECT_EQ(project.Layers().Count(), 2);
}

TEST(EditHistoryLimit, TheOldestStepsGo) {
  TProject project;
  Bitmap24 work;
  project.Layers().SetDrawTarget(&work);
  project.Layers().Add("a.jpg", "a.jpg", TDecodedPhoto{Bitmap24(4, 3), Bitmap24(4, 3)});
  // A history of its own, apart from the project's, that holds at most three steps.
  TEditHistory h(3);
  h.Reset(project);
  for (int i = 1; i <= 5; ++i) {
    project.Layers().GetItem(0)->SetOffset({i, i});
    h.Commit(project, "move");
  }
  int undone = 0;
  while (h.Undo(project)) ++undone;
  EXPECT_EQ(undone, 3);
  // Five commits leave the steps to 3, 4 and 5, so undoing all three ends at the state of the
  // second commit, {2, 2}, and not at the start.
  EXPECT_EQ(project.Layers().GetItem(0)->Offset(), (TPoint{2, 2}));
}

}  // namespace kav
