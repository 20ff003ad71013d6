// The camera's movement from the object's own turn, on small ray-cast boxes
// turning on a bare sweep, whose planted shifts are known.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "editor/workarea/AutoAlign.h"
#include "editor/workarea/TurningCamera.h"
#include "support/TurntableScene.h"

namespace kav {
namespace {

struct TBoxSeries {
  std::vector<Bitmap24> pictures;
  std::vector<double> dx, dy;  // the planted shifts
  std::vector<const Bitmap24*> All() const {
    std::vector<const Bitmap24*> all;
    for (const Bitmap24& p : pictures) all.push_back(&p);
    return all;
  }
  std::vector<TMovingBox> Boxes() const {
    std::vector<TMovingBox> boxes;
    for (const Bitmap24& p : pictures)
      if (const TObjectMeasure m = MeasureObject(p); m.Found()) boxes.push_back({m.left, m.top, m.right, m.bottom});
    return boxes;
  }
};

// A turn of 24 photos: the camera drifts `drift` px (2.5) across it and shakes
// by up to `jitter` px (1.2). `span`: the share of a turn the photos cover.
TBoxSeries BoxSeries(bool printed, double offCentre, uint32_t seed, bool fold = true, double span = 1.0, double drift = 2.5,
                     double jitter = 1.2) {
  TBoxSeries series;
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> shake(-jitter, jitter);
  constexpr int kCount = 24;
  for (int i = 0; i < kCount; ++i) {
    const double t = i / (kCount - 1.0) - 0.5;
    series.dx.push_back(drift * t + shake(random));
    series.dy.push_back(-1.0 * t + shake(random));
    series.pictures.push_back(scene::RenderTurningBox(360, 270, span * 2 * std::numbers::pi * i / kCount, series.dx.back(),
                                                      series.dy.back(), offCentre, printed, seed * 100 + uint32_t(i), fold));
  }
  return series;
}

std::vector<double> MeanFree(std::vector<double> v) {
  double mean = 0;
  for (double x : v) mean += x / static_cast<double>(v.size());
  for (double& x : v) x -= mean;
  return v;
}

double RmsApart(const std::vector<double>& a, const std::vector<double>& b) {
  const std::vector<double> fa = MeanFree(a), fb = MeanFree(b);
  double sum = 0;
  for (size_t i = 0; i < fa.size(); ++i) sum += (fa[i] - fb[i]) * (fa[i] - fb[i]);
  return std::sqrt(sum / static_cast<double>(fa.size()));
}

// Nothing beside the box tells x; its printed sides, turning, do, whether it
// stands on the axis or off it (then it circles, which is no camera's), to
// under half a pixel (the shake's own once-a-turn share is what cannot be
// told), and the error it gives is not much smaller than the one it makes.
TEST(TurningCamera, TellsTheCamerasShakeOverABareSweep) {
  for (const double offCentre : {0.0, 0.3}) {
    SCOPED_TRACE(offCentre);
    const TBoxSeries series = BoxSeries(true, offCentre, 3);
    const TTurningCamera camera = MeasureTurningCamera(series.All(), series.Boxes(), series.dy);
    ASSERT_TRUE(camera.UsableX()) << camera.errorX;
    std::vector<double> found;
    for (const TCameraShift& s : camera.shifts) found.push_back(s.dx);
    const double apart = RmsApart(found, series.dx);
    EXPECT_LT(apart, 0.45) << camera.errorX;
    EXPECT_GT(camera.errorX, apart / 2);
    EXPECT_NEAR(camera.elevationDegrees, 9.7, 2.0);
  }
}

// Heights told a quarter of a pixel off (a one-sided strip of sweep, say) do
// not hold the turn to their errors: the points tell the heights better,
// and the heights tell the once-a-turn circling the points cannot. The answer
// is nearer than the heights it was given, and says so.
TEST(TurningCamera, HeightsToldRoughlyHoldTheTurnAsFarAsTheyAreSure) {
  const TBoxSeries series = BoxSeries(true, 0.3, 8);
  std::mt19937 random(11);
  std::uniform_real_distribution<double> off(-0.45, 0.45);
  std::vector<double> rough;
  for (const double dy : series.dy) rough.push_back(dy + off(random));
  const double given = RmsApart(rough, series.dy);
  const TTurningCamera camera = MeasureTurningCamera(series.All(), series.Boxes(), rough, given);
  ASSERT_TRUE(camera.UsableX() && camera.UsableY()) << camera.errorX << " " << camera.errorY;
  std::vector<double> xs, ys;
  for (const TCameraShift& s : camera.shifts) xs.push_back(s.dx), ys.push_back(s.dy);
  EXPECT_LT(RmsApart(ys, series.dy), 0.6 * given) << given;
  EXPECT_LT(camera.errorY, given);
  EXPECT_LT(RmsApart(xs, series.dx), 0.45);
}

// A photo with nothing to follow on the product (here its print gone) is not
// told; the others are, as before.
TEST(TurningCamera, APhotoWithNothingToFollowIsNotTold) {
  TBoxSeries series = BoxSeries(true, 0.2, 6);
  series.pictures[5] = scene::RenderTurningBox(360, 270, 2 * std::numbers::pi * 5 / 24, series.dx[5], series.dy[5], 0.2, false, 7);
  const TTurningCamera camera = MeasureTurningCamera(series.All(), series.Boxes(), series.dy);
  ASSERT_TRUE(camera.UsableX()) << camera.errorX;
  EXPECT_FALSE(camera.shifts[5].foundX);
  std::vector<double> found, planted;
  for (size_t i = 0; i < camera.shifts.size(); ++i)
    if (i != 5) found.push_back(camera.shifts[i].dx), planted.push_back(series.dx[i]);
  EXPECT_LT(RmsApart(found, planted), 0.45);
}

// Plain sides give nothing to follow; photos of three quarters of a turn are
// no turn in equal steps, and the fit says it cannot tell.
TEST(TurningCamera, PlainSidesOrAPartTurnTellNothing) {
  for (const bool printed : {false, true}) {
    const TBoxSeries series = BoxSeries(printed, 0.2, 4, true, printed ? 0.75 : 1.0);
    const TTurningCamera camera = MeasureTurningCamera(series.All(), series.Boxes(), series.dy);
    EXPECT_FALSE(camera.UsableX()) << printed << " " << camera.errorX;
  }
}

// A plain glazed ball looks the same however far it has turned: its shading
// and its sheen stay with the light, and the grain on them is the camera's.
// Followed, they would tell a turn (some hundreds of points did, to 0.9 px);
// nothing on it turns, and nothing on it is followed.
TEST(TurningCamera, AGlazeAndItsGrainAreNoPointsOfTheProduct) {
  TBoxSeries series;
  std::mt19937 random(9);
  std::uniform_real_distribution<double> shake(-1.2, 1.2);
  std::normal_distribution<double> grain(0.0, 3.0);
  for (int i = 0; i < 24; ++i) {
    const double theta = 2 * std::numbers::pi * i / 24;
    series.dx.push_back(shake(random)), series.dy.push_back(shake(random));
    const double cx = 180 + 35 * std::sin(theta) + series.dx.back(), cy = 150 + 4 * std::cos(theta) + series.dy.back();
    Bitmap24 picture(360, 270);
    for (int y = 0; y < 270; ++y)
      for (int x = 0; x < 360; ++x) {
        const double fold = 18 / (1 + std::exp(-(y + 0.5 - 190 - series.dy.back()) / 1.2));
        double level = 215 - 25.0 * y / 270 - fold;
        const double u = (x + 0.5 - cx) / 50, v = (y + 0.5 - cy) / 50;
        if (u * u + v * v < 1) {
          const double w = std::sqrt(1 - u * u - v * v);
          const double lit = std::max(0.0, -0.45 * u - 0.55 * v + 0.7 * w);
          level = 40 + 120 * lit + 90 * std::pow(std::max(0.0, lit), 40);
        }
        uint8_t* p = picture.Row(y) + 3 * x;
        p[0] = p[1] = p[2] = static_cast<uint8_t>(std::clamp(level + grain(random), 0.0, 255.0));
      }
    series.pictures.push_back(std::move(picture));
  }
  const TTurningCamera camera = MeasureTurningCamera(series.All(), series.Boxes(), series.dy);
  EXPECT_FALSE(camera.UsableX()) << camera.errorX;
  EXPECT_LT(camera.points, 6);  // not even what one photo needs
}

// Through the whole alignment: x from the turn, y from the sweep's fold (the
// turn held by it refines it) or, without one, from the turn too, and the
// turntable's axis held still to well under a pixel.
TEST(AlignPhotos, ABareSweepIsToldByTheProductsTurn) {
  for (const bool fold : {true, false}) {
    SCOPED_TRACE(fold);
    const TBoxSeries series = BoxSeries(true, 0.25, 5, fold);
    std::vector<TAlignPhoto> photos;
    for (size_t i = 0; i < series.pictures.size(); ++i) photos.push_back({"p" + std::to_string(i), &series.pictures[i], {0, 0}});
    const TAlignResult result = AlignPhotos(photos, {});
    ASSERT_TRUE(result.Ok());
    EXPECT_EQ(result.sourceX, TAxisSource::Turn);
    EXPECT_EQ(result.sourceY, fold ? TAxisSource::Still : TAxisSource::Turn);
    for (const bool horizontal : {true, false}) {
      const std::vector<double>& planted = horizontal ? series.dx : series.dy;
      std::vector<double> placed;
      for (size_t i = 0; i < photos.size(); ++i) placed.push_back(planted[i] + (horizontal ? result.photos[i].exactX : result.photos[i].exactY));
      const std::vector<double> none(placed.size(), 0.0);
      EXPECT_LT(RmsApart(placed, none), 0.3) << horizontal;
      if (fold && !horizontal) {
        EXPECT_LT(RmsApart(placed, none), 0.1);
      }
      EXPECT_LT(RmsApart(placed, none), RmsApart(planted, none) / 2) << horizontal;
    }
  }
}

// The photos `which` of a 24-photo series rendered again with their print gone.
void PrintGone(TBoxSeries& series, std::initializer_list<size_t> which) {
  for (size_t i : which)
    series.pictures[i] = scene::RenderTurningBox(360, 270, 2 * std::numbers::pi * static_cast<double>(i) / 24, series.dx[i],
                                                 series.dy[i], 0.25, false, 500 + static_cast<uint32_t>(i));
}

// The series aligned as imported: each photo's planted shift along x (or y)
// with the offset the alignment gives it, the same for every photo it brings
// onto the others.
std::vector<double> Placed(const TBoxSeries& series, bool horizontal, TAlignResult& result) {
  std::vector<TAlignPhoto> photos;
  for (size_t i = 0; i < series.pictures.size(); ++i) photos.push_back({"p" + std::to_string(i), &series.pictures[i], {0, 0}});
  result = AlignPhotos(photos, {});
  std::vector<double> placed;
  if (!result.Ok()) return placed;
  for (size_t i = 0; i < photos.size(); ++i)
    placed.push_back(horizontal ? series.dx[i] + result.photos[i].exactX : series.dy[i] + result.photos[i].exactY);
  return placed;
}

// A photo with nothing on the product to follow (its print gone) is one the
// turn does not tell; the sweep's fold tells its height all the same, and it
// is moved by that, as the others are by the turn held by it.
TEST(AlignPhotos, APhotoTheTurnDoesNotSeeKeepsTheFoldsHeight) {
  TBoxSeries series = BoxSeries(true, 0.25, 5);
  PrintGone(series, {7});
  TAlignResult result;
  const std::vector<double> placed = Placed(series, false, result);
  ASSERT_TRUE(result.Ok());
  ASSERT_EQ(result.sourceY, TAxisSource::Still);
  EXPECT_NEAR(MeanFree(placed)[7], 0.0, 0.15) << "planted " << series.dy[7];
  EXPECT_LT(RmsApart(placed, std::vector<double>(placed.size(), 0.0)), 0.1);
}

// Three photos in a row the turn cannot see (their print gone, as a plain face
// turned to the camera): along x they take the camera's drift from the photos
// about them, where left as they were they would keep it (a camera drifting
// 5 px across the turn).
TEST(AlignPhotos, PhotosTheTurnDoesNotSeeTakeTheDriftAboutThem) {
  TBoxSeries series = BoxSeries(true, 0.25, 5, true, 1.0, 5.0, 0.3);
  PrintGone(series, {7, 8, 9});
  TAlignResult result;
  const std::vector<double> level = MeanFree(Placed(series, true, result));
  ASSERT_TRUE(result.Ok());
  ASSERT_EQ(result.sourceX, TAxisSource::Turn);
  for (size_t i : {7u, 8u, 9u}) EXPECT_NEAR(level[i], 0.0, 0.6) << i << ", planted " << series.dx[i];
}

}  // namespace
}  // namespace kav
