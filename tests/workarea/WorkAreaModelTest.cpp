#include <gtest/gtest.h>

#include "editor/items/LayerListScroll.h"
#include "editor/workarea/WorkAreaModel.h"

namespace kav {

TEST(WorkAreaModel, FitsTheWorkBitmapIntoTheView) {
  TWorkAreaModel m;
  EXPECT_TRUE(m.Fit(409, 297, 600, 400));
  EXPECT_NEAR(m.DisplayScale(), 409.0 / 600.0, 1e-12);
  EXPECT_EQ(m.PaintedWidth(), 409);
  EXPECT_EQ(m.PaintedHeight(), 273);
  EXPECT_FALSE(m.Fit(409, 297, 600, 400));  // same area: nothing to lay out again
  EXPECT_TRUE(m.Fit(409, 297, 100, 100));   // the empty project's square fills the short side
  EXPECT_EQ(m.PaintedWidth(), 297);
  EXPECT_EQ(m.PaintedHeight(), 297);
}

TEST(WorkAreaModel, DragTargetsFollowThePointerInWorkPixels) {
  struct Case {
    int viewW, workW;  // gives the display scale
    int dx;
    int expected;
  };
  const Case cases[] = {{300, 600, 7, 14}, {1200, 600, 3, 2}, {1200, 600, 5, 2}, {1200, 600, -3, -2}};
  for (const auto& c : cases) {
    TWorkAreaModel m;
    m.SetImageLocked(false);
    m.Fit(c.viewW, 10000, c.workW, 100);
    ASSERT_TRUE(m.Press({100, 50}, true, {10, 20}));
    m.Move({100 + c.dx, 50});
    EXPECT_EQ(m.DragTargetPosition(), (TPoint{10 + c.expected, 20})) << c.dx << " at scale " << m.DisplayScale();
  }
}

TEST(WorkAreaModel, DragsNeedItemsAndAnUnlockedImage) {
  TWorkAreaModel m;
  EXPECT_TRUE(m.ImageLocked());
  EXPECT_FALSE(m.Press({0, 0}, true, {}));
  m.SetImageLocked(false);
  EXPECT_FALSE(m.Press({0, 0}, false, {}));
  m.Move({5, 5});
  EXPECT_FALSE(m.Dragging());
  EXPECT_FALSE(m.Release());
}

TEST(WorkAreaModel, AReleaseTellsWhetherThePhotoMoved) {
  TWorkAreaModel m;
  m.SetImageLocked(false);
  m.Fit(100, 100, 100, 100);
  ASSERT_TRUE(m.Press({5, 5}, true, {1, 1}));
  EXPECT_FALSE(m.Release());  // no move: no edit
  m.Press({5, 5}, true, {1, 1});
  m.Move({5, 5});  // a move to the same target still counts
  EXPECT_TRUE(m.Release());
  EXPECT_FALSE(m.Dragging());
}

TEST(WorkAreaModel, NudgeByOneWorkPixelUnlessLocked) {
  TWorkAreaModel m;
  using A = TWorkAreaModel::Arrow;
  EXPECT_FALSE(m.Nudge(A::Left, true, {0, 0}));
  m.SetImageLocked(false);
  EXPECT_EQ(m.Nudge(A::Left, true, {0, 0}), (TPoint{-1, 0}));
  EXPECT_EQ(m.Nudge(A::Up, true, {0, 0}), (TPoint{0, -1}));
  EXPECT_EQ(m.Nudge(A::Right, true, {0, 0}), (TPoint{1, 0}));
  EXPECT_EQ(m.Nudge(A::Down, true, {0, 0}), (TPoint{0, 1}));
  EXPECT_FALSE(m.Nudge(A::Down, false, {0, 0}));
}

TEST(LayerListScroll, ActiveRowIsBroughtIntoView) {
  // Ten rows of 109 pixels in a box of 300: two whole rows fit.
  EXPECT_EQ(ScrollPositionForActive(7, 109, 300, 7 * 109 - 0, 0), 654);
  EXPECT_EQ(ScrollPositionForActive(1, 109, 300, 109, 0), 0);      // in view
  EXPECT_EQ(ScrollPositionForActive(2, 109, 300, 2 * 109, 0), 109); // partly below
  EXPECT_EQ(ScrollPositionForActive(0, 109, 300, -654, 654), 0);   // above
}

}  // namespace kav
