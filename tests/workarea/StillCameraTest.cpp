// The camera's movement from what does not turn, on small rendered turntables
// whose truth is known.
#include <gtest/gtest.h>

#include <numbers>
#include <random>

#include "editor/workarea/AutoAlign.h"
#include "editor/workarea/StillCamera.h"
#include "support/TurntableScene.h"

namespace kav {
namespace {

using scene::TPose;
using scene::TScene;

TStillCamera Measure(const std::vector<TPose>& poses, const TScene& s) {
  std::vector<Bitmap24> pictures;
  for (size_t i = 0; i < poses.size(); ++i) pictures.push_back(scene::Render(s, poses[i], 20u + uint32_t(i)));
  std::vector<const Bitmap24*> all;
  std::vector<TMovingBox> boxes;
  for (const Bitmap24& p : pictures) {
    all.push_back(&p);
    const TObjectMeasure m = MeasureObject(p);
    if (m.Found()) boxes.push_back({m.left, m.top, m.right, m.bottom});
  }
  return MeasureStillCamera(all, boxes);
}

// The plate goes with the camera (the shading behind stays with the frame, as
// a lens's does); the object turns and circles 18 px off the axis. Each
// photo's shift is the plate's, to a small part of a pixel, whatever the
// object does, and the error the two sides tell is of that size.
TEST(StillCamera, FollowsThePlateNotTheObject) {
  const std::vector<TPose> poses = scene::PlantedTurn(16, 320, 370, 18.0, 8.0, 3.0, 5);
  const TStillCamera camera = Measure(poses, TScene{.width = 640, .height = 480, .plate = true, .grain = 2.0});
  EXPECT_TRUE(camera.UsableX()) << camera.errorX << " share " << camera.stillShare;
  EXPECT_TRUE(camera.UsableY()) << camera.errorY;
  for (size_t i = 0; i < poses.size(); ++i) {
    ASSERT_TRUE(camera.shifts[i].foundX && camera.shifts[i].foundY) << i;
    EXPECT_NEAR(camera.shifts[i].dx - camera.shifts[0].dx, poses[i].plateX - poses[0].plateX, 0.3) << i;
    EXPECT_NEAR(camera.shifts[i].dy - camera.shifts[0].dy, poses[i].plateY - poses[0].plateY, 0.15) << i;
  }
  EXPECT_LT(camera.errorX, 0.25);
  EXPECT_LT(camera.errorY, 0.25);
}

// Nothing but the object and the shadow it casts moves with the camera: once
// the photos lie on one another the object's outline and its shadow look
// still, yet they go round the turn, and they are never taken for the camera
// along x. Up and down only the camera moves the shadow's line at the base:
// when y is told, it is the camera's.
TEST(StillCamera, ABareBackdropHasNothingToTell) {
  const std::vector<TPose> poses = scene::PlantedTurn(16, 160, 185, 9.0, 6.0, 2.0, 5);
  for (const double grain : {0.0, 2.0}) {
    const TStillCamera camera = Measure(poses, TScene{.grain = grain});
    EXPECT_FALSE(camera.UsableX()) << camera.errorX << " grain " << grain;
    if (!camera.UsableY()) continue;
    for (size_t i = 0; i < poses.size(); ++i)
      EXPECT_NEAR(camera.shifts[i].dy - camera.shifts[0].dy, poses[i].plateY - poses[0].plateY, 0.15) << i << " grain " << grain;
  }
  EXPECT_TRUE(MeasureStillCamera({}).shifts.empty());
}

// Still parts that circle the table once a turn, in step with it and far
// beyond what the shake leaves in such a circling, are no camera's: a camera
// on a stand drifts and shakes. (What does circle so is a plain product a
// little off the centre, whose outline passing by looked still.) That
// direction is not told; the other, which does not circle, still is.
TEST(StillCamera, APathCirclingTheTableIsNoCamerasMovement) {
  std::vector<TPose> poses = scene::PlantedTurn(16, 320, 370, 18.0, 8.0, 1.0, 5);
  for (size_t i = 0; i < poses.size(); ++i) {
    const double circle = 5.0 * std::sin(2 * std::numbers::pi * double(i) / 16.0);
    poses[i].plateX += circle, poses[i].axisX += circle;
  }
  const TStillCamera camera = Measure(poses, TScene{.width = 640, .height = 480, .plate = true, .grain = 2.0});
  EXPECT_FALSE(camera.UsableX()) << camera.errorX;
  EXPECT_TRUE(camera.UsableY()) << camera.errorY;
}

// An object orbiting wide covers the sweep on one side in some photo: the
// strip on the other side alone tells the height by the sweep's fold, and its
// inner and outer halves how far that can be trusted.
TEST(StillCamera, OneStripBesideTheObjectTellsTheHeight) {
  std::mt19937 random(9);
  std::uniform_real_distribution<double> shake(-1.2, 1.2);
  std::vector<Bitmap24> pictures;
  std::vector<double> dy;
  for (int i = 0; i < 16; ++i) {
    dy.push_back(shake(random));
    pictures.push_back(scene::RenderTurningBox(360, 270, 2 * std::numbers::pi * i / 16, shake(random), dy.back(), 0.2,
                                               true, 40u + uint32_t(i)));
  }
  std::vector<const Bitmap24*> all;
  std::vector<TMovingBox> boxes;
  for (const Bitmap24& p : pictures) {
    all.push_back(&p);
    const TObjectMeasure m = MeasureObject(p);
    ASSERT_TRUE(m.Found());
    boxes.push_back({0, m.top, m.right, m.bottom});  // as far as the frame's left edge
  }
  const TStillCamera camera = MeasureStillCamera(all, boxes);
  ASSERT_TRUE(camera.UsableY()) << camera.errorY;
  for (size_t i = 0; i < pictures.size(); ++i) {
    ASSERT_TRUE(camera.shifts[i].foundY) << i;
    EXPECT_NEAR(camera.shifts[i].dy - camera.shifts[0].dy, dy[i] - dy[0], 0.2) << i;
  }
}

}  // namespace
}  // namespace kav
