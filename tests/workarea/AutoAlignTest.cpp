// The alignment engine on small rendered turntables whose truth is known.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>
#include <random>
#include <string>

#include "support/TurntableScene.h"
#include "editor/workarea/AutoAlign.h"
#include "editor/workarea/CropCoverage.h"

namespace kav {
namespace {

using scene::TPose;
using scene::TScene;

struct TMeasureCase {
  const char* what;
  TScene scene;
  double axisWithin = 0.15;  // px
};

class MeasureObjectTest : public ::testing::TestWithParam<TMeasureCase> {};

// The axis is found to a small fraction of a pixel wherever the object stands,
// and the base line moves exactly as the object does.
TEST_P(MeasureObjectTest, FindsTheAxisAndFollowsTheBase) {
  const TScene& s = GetParam().scene;
  double firstBase = 0, firstTop = 0;
  for (int k = 0; k < 5; ++k) {
    TPose pose;
    pose.axisX = 150.0 + k * 3.37;
    pose.baseY = 180.0 + k * 1.61;
    pose.turn = k * 0.7;
    pose.plateX = 160.0, pose.plateY = pose.baseY;
    const TObjectMeasure m = MeasureObject(scene::Render(s, pose, 7u + k));
    ASSERT_TRUE(m.Found()) << GetParam().what;
    const double axis = m.axisX, base = m.baseY;
    EXPECT_NEAR(axis + 0.5, pose.axisX, GetParam().axisWithin) << GetParam().what << " photo " << k;
    if (k == 0) firstBase = base, firstTop = m.topY;
    EXPECT_NEAR(base - firstBase, pose.baseY - 180.0, 0.3) << GetParam().what << " photo " << k;
    EXPECT_NEAR(m.topY - firstTop, pose.baseY - 180.0, 0.3) << GetParam().what << " photo " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Backdrops, MeasureObjectTest,
                         ::testing::Values(TMeasureCase{"flat", TScene{.gradient = false}},
                                           TMeasureCase{"gradient", TScene{}},
                                           TMeasureCase{"grain", TScene{.grain = 4.0}},
                                           TMeasureCase{"plate", TScene{.plate = true, .grain = 2.0}},
                                           // a small product on a backdrop a lamp lights in the middle beyond the border's reach
                                           TMeasureCase{"litInTheMiddle", TScene{.radius = 0.06, .tall = 0.35, .grain = 2.0, .hotSpot = 0.1}, 0.3}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(MeasureObject, NoObjectIsNotFound) {
  EXPECT_FALSE(MeasureObject(scene::Render(TScene{.object = false, .grain = 4.0}, TPose{}, 1)).Found());
  EXPECT_FALSE(MeasureObject(Bitmap24(8, 8)).Found());
}

// The planted signal has the same four unknowns as the fit: a centre, a cosine part, a sine part
// and a drift. Without noise they must come back almost exactly. The expected amplitude is the
// length of (6, -3), about 6.708.
TEST(FitTurn, RecoversOrbitAndDrift) {
  const int n = 24;
  std::vector<double> x;
  for (int i = 0; i < n; ++i) {
    const double theta = 2 * std::numbers::pi * i / n;
    // The angle divides by n, so a photo after the last would be back at the first one's angle.
    // The drift divides by n - 1, so it runs from -2 to +2 over the series. That makes 4 in all
    // and leaves the centre at 100.
    x.push_back(100 + 6 * std::cos(theta) - 3 * std::sin(theta) + 4 * (i / double(n - 1) - 0.5));
  }
  const TTurnFit fit = FitTurn(x, std::vector<bool>(n, true));
  ASSERT_TRUE(fit.fitted);
  EXPECT_NEAR(fit.centre, 100, 1e-9);
  EXPECT_NEAR(fit.Amplitude(), std::hypot(6, 3), 1e-9);
  EXPECT_NEAR(fit.drift, 4, 1e-9);
  EXPECT_NEAR(fit.rms, 0, 1e-9);
  EXPECT_FALSE(FitTurn({1, 2, 3}, {true, true, true}).fitted);  // too few to tell orbit from drift
}

struct TSeries {
  std::vector<Bitmap24> pictures;
  std::vector<TPose> poses;
  // The photos hold pointers into pictures. The series must outlive them, and pictures must not
  // grow or be reassigned as a whole while they are in use. Replacing one element in place keeps
  // the pointer good.
  std::vector<TAlignPhoto> Photos() const {
    std::vector<TAlignPhoto> photos;
    for (size_t i = 0; i < pictures.size(); ++i) photos.push_back({"p" + std::to_string(i), &pictures[i], {}, false});
    return photos;
  }
};

// Poses and pictures share an index. The pictures are drawn from the poses once, here, so a test
// that alters a pose afterwards must render that picture again.
TSeries RenderSeries(const TScene& s, int n, double orbit, double drift, double jitter) {
  TSeries series;
  series.poses = scene::PlantedTurn(n, 160, 185, orbit, drift, jitter, 42);
  for (int i = 0; i < n; ++i) series.pictures.push_back(scene::Render(s, series.poses[size_t(i)], 100u + i));
  return series;
}

// By default the turntable stays still: every photo's plate comes onto the
// reference's, and the object circles it as it was shot (its orbit is not
// the camera's to take out). Held by the object, its axis stays still
// instead. Both to a small part of a pixel before the offsets are rounded.
TEST(AlignPhotos, ObjectMethodKeepsTheTurntableOrTheObjectStill) {
  const TSeries series = RenderSeries(TScene{.grain = 3.0}, 18, 6.0, 4.0, 1.0);
  for (const TAlignHold hold : {TAlignHold::Turntable, TAlignHold::Object}) {
    const TAlignResult result = AlignPhotos(series.Photos(), {TAlignMethod::Object, TAlignAxis::Both, 0, hold});
    ASSERT_TRUE(result.Ok());
    ASSERT_TRUE(result.turnX.fitted);
    EXPECT_NEAR(result.turnX.Amplitude(), 6.0, 0.8);
    EXPECT_FALSE(result.Doubtful());
    for (size_t i = 0; i < series.poses.size(); ++i) {
      const TPhotoMeasure& m = result.photos[i];
      const TPose &pose = series.poses[i], &first = series.poses[0];
      EXPECT_TRUE(m.found);
      EXPECT_FALSE(m.outlier) << i;
      EXPECT_EQ(m.after.x, std::lround(m.exactX)) << i;
      if (hold == TAlignHold::Turntable)
        EXPECT_NEAR(pose.plateX + m.exactX, first.plateX, 0.45) << i;
      else
        EXPECT_NEAR(pose.axisX + m.exactX, first.axisX, 0.45) << i;
      EXPECT_NEAR(pose.baseY + m.exactY, first.baseY, 0.5) << i;
    }
    EXPECT_EQ(result.photos[0].after, (TPoint{0, 0}));
  }
}

// With a plate beside the product, the camera is measured from it: the
// turntable stays still to a small part of a pixel whatever the outline does
// (here an orbit, a shape that makes its middle wander twice a turn, and one
// photo whose outline is far off, as a handle coming into view makes it), and
// the outline's photo far off its turn is no doubt of a result it takes no part in.
TEST(AlignPhotos, TheStillPartsTellTheCamera) {
  const TScene s{.width = 640, .height = 480, .plate = true, .grain = 2.0};
  TSeries series;
  series.poses = scene::PlantedTurn(24, 320, 370, 18.0, 8.0, 3.0, 11);
  for (size_t i = 0; i < series.poses.size(); ++i) {
    TPose pose = series.poses[i];
    pose.axisX += 5.0 * std::cos(2 * 2 * std::numbers::pi * double(i) / 24.0) + (i == 7 ? 25.0 : 0.0);
    series.pictures.push_back(scene::Render(s, pose, 700u + uint32_t(i)));
  }
  const TAlignResult result = AlignPhotos(series.Photos(), {});
  ASSERT_TRUE(result.Ok());
  EXPECT_EQ(result.sourceX, TAxisSource::Still);
  EXPECT_EQ(result.sourceY, TAxisSource::Still);
  EXPECT_TRUE(result.photos[7].outlier);
  EXPECT_FALSE(result.Doubtful());
  for (size_t i = 0; i < series.poses.size(); ++i) {
    const TPhotoMeasure& m = result.photos[i];
    EXPECT_NEAR(series.poses[i].plateX + m.exactX, series.poses[0].plateX, 0.3) << i;
    EXPECT_NEAR(series.poses[i].plateY + m.exactY, series.poses[0].plateY, 0.2) << i;
  }
}

// A plate wider than the frame tells the camera's height but not its side to
// side; an outline whose middle strays far more than the camera's own jitter
// (seen in its height) explains is no measure of the camera: x is left as it
// was, y follows the plate, and the result says why. Photos far off the turn
// count against it too: the outline would move them by the same measure.
struct TStrayCase {
  const char* what;
  double (*stray)(size_t photo, std::mt19937& random);  // how far the outline's middle is off its axis
};
void PrintTo(const TStrayCase& c, std::ostream* os) { *os << c.what; }
class OutlineStrayTest : public ::testing::TestWithParam<TStrayCase> {};

TEST_P(OutlineStrayTest, AnOutlineThatStraysMoreThanTheCameraIsNotTrusted) {
  const TScene s{.width = 640, .height = 480, .plate = true, .grain = 2.0, .plateWide = 9.0};
  TSeries series;
  series.poses = scene::PlantedTurn(24, 320, 370, 6.0, 4.0, 1.0, 13);
  std::mt19937 random(5);
  for (size_t i = 0; i < series.poses.size(); ++i) {
    TPose pose = series.poses[i];
    pose.axisX += GetParam().stray(i, random);
    series.pictures.push_back(scene::Render(s, pose, 800u + uint32_t(i)));
  }
  const TAlignResult result = AlignPhotos(series.Photos(), {});
  ASSERT_TRUE(result.Ok());
  EXPECT_EQ(result.sourceY, TAxisSource::Still);
  EXPECT_EQ(result.sourceX, TAxisSource::Left);
  ASSERT_TRUE(result.Doubtful());
  EXPECT_TRUE(std::any_of(result.doubts.begin(), result.doubts.end(), [](const TAlignResult::TDoubt& d) {
    return d.kind == TAlignResult::TDoubt::Left && d.horizontal;
  }));
  for (size_t i = 0; i < series.poses.size(); ++i) {
    EXPECT_EQ(result.photos[i].after.x, 0) << i;
    EXPECT_NEAR(series.poses[i].plateY + result.photos[i].exactY, series.poses[0].plateY, 0.2) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    AlignPhotos, OutlineStrayTest,
    ::testing::Values(TStrayCase{"AllOverThePlace",
                                 [](size_t, std::mt19937& random) { return std::normal_distribution<double>(0.0, 4.0)(random); }},
                      TStrayCase{"TwoPhotosFarOffTheTurn",  // a hand in the frame, a label's edge taken for the outline
                                 [](size_t i, std::mt19937&) { return i == 5 ? 6.0 : i == 17 ? -5.0 : 0.0; }}),
    [](const ::testing::TestParamInfo<TStrayCase>& info) { return std::string(info.param.what); });

// Measured on the photos as imported: uneven offsets to start from give the
// same offsets, and a second run on the first one's changes nothing.
TEST(AlignPhotos, TheSameAnswerFromAnyStart) {
  const TSeries series = RenderSeries(TScene{.grain = 3.0}, 18, 6.0, 4.0, 1.0);
  const TAlignResult plain = AlignPhotos(series.Photos(), {});
  ASSERT_TRUE(plain.Ok());
  std::vector<TAlignPhoto> uneven = series.Photos(), again = series.Photos();
  for (size_t i = 1; i < uneven.size(); ++i) uneven[i].offset = {int32_t(i % 5) * 3 - 6, int32_t(i % 3) * 4 - 4};
  for (size_t i = 0; i < again.size(); ++i) {
    again[i].offset = plain.photos[i].after;
    again[i].fractionX = plain.photos[i].exactX - plain.photos[i].after.x;
    again[i].fractionY = plain.photos[i].exactY - plain.photos[i].after.y;
  }
  const TAlignResult fromUneven = AlignPhotos(uneven, {}), second = AlignPhotos(again, {});
  ASSERT_TRUE(fromUneven.Ok());
  ASSERT_TRUE(second.Ok());
  for (size_t i = 0; i < uneven.size(); ++i) {
    EXPECT_EQ(fromUneven.photos[i].after, plain.photos[i].after) << i;
    EXPECT_NEAR(fromUneven.photos[i].exactX, plain.photos[i].exactX, 1e-9) << i;
    EXPECT_EQ(second.photos[i].after, plain.photos[i].after) << i;
    EXPECT_NEAR(second.photos[i].exactX, plain.photos[i].exactX, 1e-9) << i;
    EXPECT_NEAR(second.photos[i].exactY, plain.photos[i].exactY, 1e-9) << i;
  }
  EXPECT_EQ(second.Changed(), 0);
}

// Rows shot at two camera heights: each row keeps its own base line (the
// reference's place in its turn), and every photo's turntable comes onto the
// reference's, across the rows.
TEST(AlignPhotos, RowsTurnAboutOneAxisAndKeepTheirOwnBase) {
  const TScene s{.grain = 3.0};
  TSeries upper = RenderSeries(s, 12, 4.0, 2.0, 1.0), lower = RenderSeries(s, 12, 3.0, -2.0, 1.0);
  for (size_t i = 0; i < lower.poses.size(); ++i) {
    lower.poses[i].axisX += 9.0;   // the second height's camera stood a little aside
    lower.poses[i].plateX += 9.0;
    lower.poses[i].baseY -= 14.0;  // and saw the base higher
    lower.pictures[i] = scene::Render(s, lower.poses[i], 500u + uint32_t(i));
  }
  std::vector<TAlignPhoto> photos = upper.Photos();
  for (const TAlignPhoto& p : lower.Photos()) photos.push_back({"q" + p.name, p.picture, p.offset, false});
  std::vector<int> told;
  const TAlignResult result =
      AlignRows(photos, {TAlignMethod::Object, TAlignAxis::Both, 0}, 2, {[&](int done, int) { told.push_back(done); }, nullptr});
  ASSERT_TRUE(result.Ok());
  ASSERT_EQ(result.photos.size(), 24u);
  EXPECT_EQ(told.back(), 24);
  for (size_t i = 0; i < 24; ++i) {
    const TPose& pose = i < 12 ? upper.poses[i] : lower.poses[i - 12];
    const TPose& rowReference = i < 12 ? upper.poses[0] : lower.poses[0];
    const TPhotoMeasure& m = result.photos[i];
    EXPECT_NEAR(pose.plateX + m.exactX, upper.poses[0].plateX, 0.75) << i;
    EXPECT_EQ(m.after.x, std::lround(m.exactX)) << i;
    EXPECT_NEAR(pose.baseY + m.after.y, rowReference.baseY, 0.85) << i;
  }
}

// An outline whose middle wanders the same way every half turn (a box seen in
// perspective) is the object's shape: the engine leaves that wander alone and
// still takes out the camera's jitter.
TEST(AlignPhotos, ObjectMethodLeavesTheShapesHalfTurnWobble) {
  TSeries series = RenderSeries(TScene{.grain = 2.0}, 24, 0.0, 0.0, 1.5);
  std::vector<double> wobble;
  for (size_t i = 0; i < series.poses.size(); ++i) {
    const double twice = std::cos(2 * 2 * std::numbers::pi * double(i) / 24.0);
    wobble.push_back(4.0 * twice);
    series.poses[i].axisX += wobble[i];
    // No round object: its outline widens and narrows with the wander.
    const TScene s{.radius = 0.12 + 3.0 / 320 * twice, .grain = 2.0};
    series.pictures[i] = scene::Render(s, series.poses[i], 300u + uint32_t(i));
  }
  const TAlignResult result = AlignPhotos(series.Photos(), {});
  ASSERT_TRUE(result.Ok());
  for (size_t i = 0; i < series.poses.size(); ++i)
    EXPECT_NEAR(series.poses[i].axisX - wobble[i] + result.photos[i].after.x, series.poses[0].axisX - wobble[0], 0.8) << i;
  // A wander of that size makes the axis a guess, and the result says so.
  ASSERT_TRUE(result.Doubtful());
  EXPECT_EQ(result.doubts[0].kind, TAlignResult::TDoubt::Shape);
  EXPECT_NEAR(result.doubts[0].amount, 4.0, 1.0);
}

// A round outline has no shape to wander with: its middle moving twice a turn
// is the camera's, and followed. An object off the table's centre comes
// nearer and goes away as it circles, larger and farther out from the middle
// when nearer, so its middle moves twice a turn without the camera: that is
// not followed, whether its height tells how much nearer or only its width
// does (its top out of the picture). All with nothing still in the picture,
// from the outline alone.
TEST(AlignPhotos, ARoundOutlineTellsTheCameraTwiceATurnToo) {
  struct TCase {
    const char* what;
    double orbit, shake, nearer;  // px; px twice a turn; the size's change once a turn
    double tall = 0.55;           // of the picture's height
  };
  for (const TCase& c : {TCase{"the camera's shake", 6.0, 0.9, 0.0}, TCase{"the object nearer and farther", 40.0, 0.0, 0.06},
                         TCase{"nearer and farther, its top out of the picture", 40.0, 0.0, 0.06, 0.9}}) {
    TSeries series;
    series.poses = scene::PlantedTurn(24, 160, 185, c.orbit, 2.0, 0.3, 17);
    for (size_t i = 0; i < series.poses.size(); ++i) {
      TPose& pose = series.poses[i];
      const double theta = 2 * std::numbers::pi * double(i) / 24.0;
      const double shake = c.shake * std::cos(2 * theta), size = 1 + c.nearer * std::cos(theta + 0.7);
      pose.plateX += shake;
      pose.axisX = pose.plateX + c.orbit * std::sin(theta + 0.7) * size;
      const TScene s{.radius = 0.12 * size, .tall = c.tall * size, .grain = 2.0};
      series.pictures.push_back(scene::Render(s, pose, 500u + uint32_t(i)));
    }
    const TAlignResult result = AlignPhotos(series.Photos(), {});
    ASSERT_TRUE(result.Ok()) << c.what;
    EXPECT_EQ(result.sourceX, TAxisSource::Object) << c.what;
    EXPECT_FALSE(std::any_of(result.doubts.begin(), result.doubts.end(),
                             [](const TAlignResult::TDoubt& d) { return d.kind == TAlignResult::TDoubt::Shape; }))
        << c.what;
    for (size_t i = 0; i < series.poses.size(); ++i)
      EXPECT_NEAR(series.poses[i].plateX + result.photos[i].exactX, series.poses[0].plateX, 0.45) << c.what << " " << i;
  }
}

// A handle on the upper part of a round body swings round with the turn: it
// widens the outline on one side and then the other, so the outline's middle
// wanders with it and the whole outline is no round one. The body below it
// is: its middle is the axis, and the camera's shake (twice a turn too) is
// followed from it, with nothing still in the picture.
TEST(AlignPhotos, AHandleLeavesTheRoundBodyToTellTheAxis) {
  TSeries series;
  series.poses = scene::PlantedTurn(24, 160, 185, 6.0, 2.0, 0.3, 23);
  const TScene s{.grain = 2.0};
  for (size_t i = 0; i < series.poses.size(); ++i) {
    TPose& pose = series.poses[i];
    const double theta = 2 * std::numbers::pi * double(i) / 24.0;
    pose.plateX += 0.9 * std::cos(2 * theta);
    pose.axisX = pose.plateX + 6.0 * std::sin(theta + 0.7);
    Bitmap24 picture = scene::Render(s, pose, 700u + uint32_t(i));
    // The handle: beside the body over the upper part of its height, reaching
    // out 14 px at most, to the right and then to the left as it comes round.
    const double radius = s.radius * s.width, top = pose.baseY - s.tall * s.height;
    const double reach = 14.0 * std::sin(theta);
    for (int y = static_cast<int>(top + 0.15 * s.tall * s.height); y < static_cast<int>(top + 0.5 * s.tall * s.height); ++y) {
      const double from = reach > 0 ? pose.axisX + radius - 1 : pose.axisX - radius + 1 + reach;
      for (int x = static_cast<int>(std::floor(from)); x < static_cast<int>(std::ceil(from + std::abs(reach))); ++x) {
        uint8_t* p = picture.Row(y) + 3 * x;
        p[0] = 60, p[1] = 70, p[2] = 90;
      }
    }
    series.pictures.push_back(std::move(picture));
  }
  const TAlignResult result = AlignPhotos(series.Photos(), {});
  ASSERT_TRUE(result.Ok());
  EXPECT_EQ(result.sourceX, TAxisSource::Object);
  for (size_t i = 0; i < series.poses.size(); ++i)
    EXPECT_NEAR(series.poses[i].plateX + result.photos[i].exactX, series.poses[0].plateX, 0.45) << i;
}

TEST(AlignPhotos, MarksABumpAsOutlier) {
  TSeries series = RenderSeries(TScene{.grain = 2.0}, 16, 4.0, 0.0, 0.3);
  series.poses[9].axisX += 14;  // the table was knocked for one photo
  series.pictures[9] = scene::Render(TScene{.grain = 2.0}, series.poses[9], 7);
  const TAlignResult result = AlignPhotos(series.Photos(), {});
  ASSERT_TRUE(result.Ok());
  // The comparison works both ways: photo 9 must be marked and no other photo may be.
  for (size_t i = 0; i < result.photos.size(); ++i) EXPECT_EQ(result.photos[i].outlier, i == 9) << i;
  EXPECT_NEAR(result.photos[9].residualX, 14, 1.5);
  // Left in the fit, one miss of 14 pixels among 16 photos would by itself raise the rms to about
  // 3.
  EXPECT_LT(result.turnX.rms, 0.6);  // the fit leaves the outlier out
}

TEST(AlignPhotos, OptionsLimitWhatMoves) {
  const TSeries series = RenderSeries(TScene{}, 8, 5.0, 3.0, 1.0);
  // A copy of the list, so that one photo can be marked as kept and given an offset of its own.
  std::vector<TAlignPhoto> photos = series.Photos();
  photos[3].keep = true;
  photos[3].offset = {2, -1};
  const TAlignResult result = AlignPhotos(photos, {TAlignMethod::Object, TAlignAxis::X, 5});
  ASSERT_TRUE(result.Ok());
  EXPECT_EQ(result.photos[3].after, (TPoint{2, -1}));
  EXPECT_EQ(result.photos[5].after, (TPoint{0, 0}));
  // With the axis set to X the vertical offsets must come through untouched, whatever the jitter
  // in y.
  for (const TPhotoMeasure& m : result.photos) EXPECT_EQ(m.after.y, m.before.y);
  // Eight photos less the kept one and the reference leave six that may move, and more than three
  // of them must.
  EXPECT_GT(result.Changed(), 3);
}

TEST(AlignPhotos, Failures) {
  EXPECT_EQ(AlignPhotos({}, {}).failure, TAlignResult::Failure::NoPhotos);
  const TSeries empty = RenderSeries(TScene{.object = false, .grain = 3.0}, 6, 0, 0, 0);
  EXPECT_EQ(AlignPhotos(empty.Photos(), {}).failure, TAlignResult::Failure::NothingFound);

  TSeries series = RenderSeries(TScene{}, 6, 2, 0, 0);
  series.pictures[2] = scene::Render(TScene{.object = false}, TPose{}, 3);
  const TAlignResult noReference = AlignPhotos(series.Photos(), {.reference = 2});
  EXPECT_EQ(noReference.failure, TAlignResult::Failure::ReferenceNotMeasured);
  const TAlignResult skipped = AlignPhotos(series.Photos(), {});
  ASSERT_TRUE(skipped.Ok());
  EXPECT_FALSE(skipped.photos[2].found);
  EXPECT_EQ(skipped.photos[2].after, skipped.photos[2].before);

  // Cancelled after two photos: the photos already in hand (up to eight at once) finish, no new one starts.
  const TSeries longer = RenderSeries(TScene{}, 12, 2, 0, 0);
  std::atomic<bool> cancel{false};
  int calls = 0;
  const TAlignResult cancelled = AlignPhotos(longer.Photos(), {}, {[&](int, int) { cancel = ++calls >= 2; }, &cancel});
  EXPECT_EQ(cancelled.failure, TAlignResult::Failure::Cancelled);
  EXPECT_LE(calls, 2 + 7);
}

// A camera that shakes moves the whole picture; the image method follows it,
// and closes the loop so the last photo does not jump against the first.
TEST(AlignPhotos, ImageMethodFollowsTheShake) {
  std::vector<Bitmap24> pictures;
  std::vector<TPose> poses = scene::PlantedTurn(12, 160, 185, 0.0, 6.0, 2.0, 9);
  const TScene s{.plate = true, .grain = 2.0};
  for (size_t i = 0; i < poses.size(); ++i) {
    poses[i].turn = 0;  // a still object: only the camera moves
    pictures.push_back(scene::Render(s, poses[i], 50u + uint32_t(i)));
  }
  std::vector<TAlignPhoto> photos;
  for (size_t i = 0; i < pictures.size(); ++i) photos.push_back({"p", &pictures[i], {}, false});
  const TAlignResult result = AlignPhotos(photos, {TAlignMethod::Image, TAlignAxis::Both, 0});
  ASSERT_TRUE(result.Ok());
  for (size_t i = 0; i < poses.size(); ++i) {
    // The plate is the yardstick here, not the axis, since this method follows the picture as a
    // whole.
    EXPECT_NEAR(poses[i].plateX + result.photos[i].after.x, poses[0].plateX, 0.8) << i;
    EXPECT_NEAR(poses[i].plateY + result.photos[i].after.y, poses[0].plateY, 0.8) << i;
  }
}

TEST(CropCoverage, LargestCommonBoxAndFramesWithEdges) {
  const TWorkSize work{200, 100};
  // Each entry is a name, an offset and a size. Photo b covers x 10 to 210 and y -5 to 95, photo c
  // covers x -4 to 196 and y 3 to 103. All three share x 10 to 196 and y 3 to 95, which the box
  // gives as fractions of 200 and 100.
  const std::vector<TPhotoRect> photos = {{"a", {0, 0}, 200, 100}, {"b", {10, -5}, 200, 100}, {"c", {-4, 3}, 200, 100}};
  const auto box = CoverageCorners(photos, work);
  ASSERT_TRUE(box);
  EXPECT_DOUBLE_EQ(box->p1x, 10 / 200.0);
  EXPECT_DOUBLE_EQ(box->p1y, 3 / 100.0);
  EXPECT_DOUBLE_EQ(box->p2x, 196 / 200.0);
  EXPECT_DOUBLE_EQ(box->p2y, 95 / 100.0);
  EXPECT_TRUE(PhotosWithEdges(photos, work, *box).empty());
  // This box spans x 0 to 100 and y 1 to 97. Photo b starts at x 10 and ends at y 95, and c starts
  // at y 3, so both would show an edge. Photo a covers it all.
  EXPECT_EQ(PhotosWithEdges(photos, work, {0.0, 0.01, 0.5, 0.97}), (std::vector<std::string>{"b", "c"}));
  // One photo ends at x 50 and the other starts at 60, so there is no common box to return.
  EXPECT_FALSE(CoverageCorners({{"a", {0, 0}, 50, 50}, {"b", {60, 0}, 50, 50}}, work));
}

}  // namespace
}  // namespace kav
