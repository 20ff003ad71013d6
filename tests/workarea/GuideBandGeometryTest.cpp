/*
 * Checks the pixel arithmetic of the guides and of the trimming box against worked numbers. Both
 * keep their place as fractions of the painted area and turn them into whole pixels, so the tests
 * go from pixels to fractions and back, also after the area has changed size. The box tests start
 * from one shared default box, then move a corner or the whole box and read back the rectangle.
 * Most expected values are written as sums of the area's origin 28, its size 409 by 273 and a
 * margin, to show where a limit comes from.
 */
#include <gtest/gtest.h>

#include "editor/workarea/BandGeometry.h"
#include "editor/workarea/GuideGeometry.h"

namespace kav {

TEST(GuideGeometry, ScaleFollowsThePaintedArea) {
  // The area is left, top, width and height. Position 164 lies 136 below the top, hence 136/273.
  // Doubling the height to 546 doubles that to 272, which gives 28 + 272 = 300.
  TGuideArea area{28, 28, 409, 273};
  const double scale = GuideScaleFromPosition(GuideHorizontal, 164, area);
  EXPECT_NEAR(scale, 136.0 / 273.0, 1e-15);
  EXPECT_EQ(GuidePositionFromScale(GuideHorizontal, scale, area), 164);
  area.height = 546;
  EXPECT_EQ(GuidePositionFromScale(GuideHorizontal, scale, area), 300);
  EXPECT_EQ(GuidePositionFromScale(GuideVertical, 0.5, area), 28 + 204);  // round(204.5) goes to even
}

TEST(GuideGeometry, DragLimitsAndRemovalOverTheRuler) {
  // The upper limit is exclusive: with 331 the last position allowed is 330.
  EXPECT_EQ(GuideLimitPosition(-40, 1, 331), 1);
  EXPECT_EQ(GuideLimitPosition(400, 1, 331), 330);
  EXPECT_EQ(GuideLimitPosition(150, 1, 331), 150);
  const TGuideArea area{28, 28, 409, 273};
  EXPECT_TRUE(GuideRemovedOnRelease(25, 24, area));   // horizontal guide at 24: over the ruler
  EXPECT_FALSE(GuideRemovedOnRelease(25, 25, area));  // at 25 it stays
  // Either coordinate below 25 is enough to remove a guide; here it is the first one.
  EXPECT_TRUE(GuideRemovedOnRelease(24, 25, area));
  EXPECT_FALSE(GuideRemovedOnRelease(25, 300, area));
}

namespace {
// Origin, size and corners must be set before Layout, which works out the pixel rectangle from
// them. The empty braces take the default corners.
TBandGeometry DefaultBox() {
  TBandGeometry g;
  g.SetAreaOrigin(28, 28);
  g.SetAreaSize(409, 273);
  g.SetCorners({});
  g.Layout(false);
  return g;
}
}  // namespace

TEST(BandGeometry, DefaultCornersInTheDesignedArea) {
  const TBandGeometry g = DefaultBox();
  EXPECT_EQ(g.PixelRect(), (TPixelRect{48, 42, 417, 287}));
  EXPECT_EQ(g.CornerCentre(2), (TPoint{417, 287}));
  // A line is 2 pixels thick and straddles the rectangle's edge, so it starts one pixel before it.
  // The top line is 417 - 48 + 2 = 371 long.
  EXPECT_EQ(g.LineBox(0), (TControlBox{47, 41, 371, 2}));
  EXPECT_EQ(g.LineBox(1), (TControlBox{416, 41, 2, 247}));
  EXPECT_EQ(g.MoveHandleTopLeft(), (TPoint{417 - 34, 288}));
  // The shadows fill what lies outside the box in a 444 by 331 view: 444 - 417 = 27 wide on the
  // right, 331 - 287 = 44 high below.
  EXPECT_EQ(g.ShadowBox(2, 444, 331), (TControlBox{417, 0, 27, 331}));
  EXPECT_EQ(g.ShadowBox(3, 444, 331), (TControlBox{0, 287, 444, 44}));
}

TEST(BandGeometry, AreaSettersIgnoreInvalidValues) {
  TBandGeometry g = DefaultBox();
  g.SetAreaSize(0, -5);
  g.SetAreaOrigin(-1, -1);
  EXPECT_EQ(g.AreaWidth(), 409);
  EXPECT_EQ(g.AreaLeft(), 28);
}

TEST(BandGeometry, CornerLimits) {
  const TBandGeometry g = DefaultBox();
  const TPixelRect r = g.PixelRect();
  // ConstrainCorner takes and returns the top-left of an 8 by 8 handle, while the limits hold for
  // its centre, so each result is converted first.
  auto centre = [](TPoint topLeft) { return TBandGeometry::CentreOf(topLeft, 8, 8); };
  // Top-left towards the bottom-right: 56 before the opposite edges.
  EXPECT_EQ(centre(g.ConstrainCorner(0, {1000, 1000})), (TPoint{r.right - 56, r.bottom - 56}));
  // Bottom-right towards the top-left: 64 after them.
  EXPECT_EQ(centre(g.ConstrainCorner(2, {-1000, -1000})), (TPoint{r.left + 64, r.top + 64}));
  // Out of the area: 9 inside at the top, left and right, 15 at the bottom.
  EXPECT_EQ(centre(g.ConstrainCorner(0, {-1000, -1000})), (TPoint{28 + 9, 28 + 9}));
  EXPECT_EQ(centre(g.ConstrainCorner(2, {1000, 1000})), (TPoint{28 + 409 - 9, 28 + 273 - 15}));
  EXPECT_EQ(centre(g.ConstrainCorner(1, {1000, -1000})), (TPoint{28 + 409 - 9, 28 + 9}));
  EXPECT_EQ(centre(g.ConstrainCorner(3, {-1000, 1000})), (TPoint{28 + 9, 28 + 273 - 15}));
  EXPECT_EQ(g.ConstrainMoveHandle({1000, 1000}), (TPoint{28 + 409 - 26 - 17, 28 + 273 - 10 - 4}));
  EXPECT_EQ(g.ConstrainMoveHandle({-50, -50}), (TPoint{-50, -50}));  // no lower bound for the handle itself
}

TEST(BandGeometry, CornerMovesAndReorderAfterCrossing) {
  TBandGeometry g = DefaultBox();
  g.CornerMoved(0, {100, 80});
  EXPECT_EQ(g.PixelRect(), (TPixelRect{100, 80, 417, 287}));
  EXPECT_DOUBLE_EQ(g.Corners().p1x, 72.0 / 409.0);
  // Corners given crossed (as a project file may hold them) are put in order by the reorder.
  g.SetCorners({0.9, 0.8, 0.1, 0.2});
  // Layout(true) also writes the corners back from the whole-pixel rectangle. A corner given as
  // 0.1 therefore becomes a whole number of pixels over 409. Layout(false) leaves the fractions
  // alone.
  g.Layout(true);
  EXPECT_DOUBLE_EQ(g.Corners().p1x, static_cast<double>(g.PixelRect().left - 28) / 409);
  EXPECT_LT(g.Corners().p1x, g.Corners().p2x);
  EXPECT_LT(g.Corners().p1y, g.Corners().p2y);
}

TEST(BandGeometry, MovedBoxKeepsItsSizeAndStaysInside) {
  TBandGeometry g = DefaultBox();
  // The box stops 5 pixels inside the area and is shifted as a whole, never squeezed against the
  // edge.
  g.MoveBy(-500, 0);
  EXPECT_EQ(g.PixelRect().left, 28 + 5);
  EXPECT_EQ(g.PixelRect().right - g.PixelRect().left, 417 - 48);
  g.MoveBy(1000, 1000);
  EXPECT_EQ(g.PixelRect().right, 28 + 409 - 5);
  EXPECT_EQ(g.PixelRect().bottom, 28 + 273 - 5);
  EXPECT_EQ(g.PixelRect().bottom - g.PixelRect().top, 287 - 42);
}

TEST(BandGeometry, NewAreaSizeKeepsTheNormalisedCorners) {
  TBandGeometry g = DefaultBox();
  g.CornerMoved(2, {300, 200});
  const TBandCorners before = g.Corners();
  g.SetAreaSize(818, 546);
  g.Layout(false);
  EXPECT_EQ(g.Corners(), before);
  // The corner at 300 lay 272 from the left edge; twice the width puts it at 28 + 544 = 572.
  EXPECT_EQ(g.PixelRect().right, 28 + 2 * (300 - 28));
}

}  // namespace kav
