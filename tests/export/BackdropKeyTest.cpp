#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <opencv2/imgproc.hpp>

#include "editor/export/BackdropKey.h"
#include "editor/export/MaskCheck.h"

namespace kav {

namespace {

// A product shot: a backdrop falling off from 212 to 176 towards the bottom
// with a faint warm cast and sensor grain, a dark blue bottle-like shape with a
// light label, and its true mask.
struct TShot {
  cv::Mat picture, truth;
};

// `shadow` casts a soft shadow to the bottle's lower right (taking `depth` of
// the light at its deepest); `grey` makes the bottle a neutral grey, a shade of
// the backdrop's own colour.
TShot Shot(double exposure = 1.0, unsigned seed = 7, bool onWhite = false, bool shadow = false, bool grey = false,
          double depth = 0.33) {
  TShot shot;
  const int w = 320, h = 240;
  cv::Mat f(h, w, CV_32FC3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float level = static_cast<float>(212 - 36.0 * y / h - 8.0 * std::abs(x - w / 2.0) / w);
      f.at<cv::Vec3f>(y, x) = onWhite ? cv::Vec3f(255, 255, 255) : cv::Vec3f(level - 4, level, level + 3);  // BGR: warm
    }
  if (shadow)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const double u = (x - 215.0) / 55, v = (y - 190.0) / 22;
        f.at<cv::Vec3f>(y, x) *= static_cast<float>(1 - depth * std::exp(-(u * u + v * v)));
      }
  shot.truth = cv::Mat::zeros(h, w, CV_8U);
  cv::ellipse(shot.truth, {160, 140}, {38, 70}, 0, 0, 360, 255, -1);
  cv::rectangle(shot.truth, {150, 40}, {170, 80}, 255, -1);  // the neck
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (shot.truth.at<uint8_t>(y, x)) {
        const bool label = y > 120 && y < 160;
        f.at<cv::Vec3f>(y, x) = grey ? cv::Vec3f(128, 128, 128)
                                : label ? cv::Vec3f(225, 235, 240) : cv::Vec3f(110, 45, 25);
      }
  // The camera's soft edge: a pixel and a half of blur, then grain.
  cv::GaussianBlur(f, f, cv::Size(), 0.8);
  std::mt19937 random(seed);
  std::normal_distribution<float> grain(0, 2.5);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      cv::Vec3f& p = f.at<cv::Vec3f>(y, x);
      for (int c = 0; c < 3; ++c) p[c] = static_cast<float>(p[c] * exposure) + grain(random);
    }
  f.convertTo(shot.picture, CV_8UC3);
  return shot;
}

}  // namespace

// White behind the bottle: the mask meets the truth; the backdrop away from
// the edge is white within two levels; the bottle away from its edge is as
// shot; and at the edge no rim of the old grey stays.
TEST(BackdropKey, MakesTheBackdropOneColourAndLeavesTheObject) {
  const TShot shot = Shot();
  cv::Mat frame = shot.picture.clone(), alpha;
  TBackdropSetting white;
  ASSERT_TRUE(ParseBackdropMode("white", white));
  const TBackdropKey key = KeyBackdrop(frame, white, {1, 1, 1}, &alpha);
  ASSERT_TRUE(key.keyed) << key.doubt;
  const cv::Mat mask = alpha >= 128;
  const double iou = cv::countNonZero(mask & shot.truth) / static_cast<double>(cv::countNonZero(mask | shot.truth));
  EXPECT_GE(iou, 0.98);
  const cv::Mat round = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(7, 7));
  cv::Mat grown, shrunk;
  cv::dilate(shot.truth, grown, round);
  cv::erode(shot.truth, shrunk, round);
  int backdrop = 0, white2 = 0, object = 0, same = 0;
  for (int y = 0; y < frame.rows; ++y)
    for (int x = 0; x < frame.cols; ++x) {
      const cv::Vec3b p = frame.at<cv::Vec3b>(y, x), q = shot.picture.at<cv::Vec3b>(y, x);
      if (!grown.at<uint8_t>(y, x)) {
        ++backdrop;
        white2 += p[0] >= 253 && p[1] >= 253 && p[2] >= 253;
      } else if (shrunk.at<uint8_t>(y, x)) {
        ++object;
        same += std::abs(p[0] - q[0]) <= 1 && std::abs(p[1] - q[1]) <= 1 && std::abs(p[2] - q[2]) <= 1;
      }
    }
  EXPECT_GE(white2, backdrop * 0.995);
  EXPECT_EQ(same, object);
  // The edge, two pixels each side of the outline: as the same bottle shot on
  // white would look, within a few levels on average (no rim of the old grey).
  const cv::Mat truth = Shot(1.0, 7, true).picture;
  cv::Mat band;
  cv::dilate(shot.truth, grown, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(5, 5)));
  cv::erode(shot.truth, shrunk, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(5, 5)));
  band = grown & ~shrunk;
  double edge = 0;
  int edgePixels = 0;
  for (int y = 0; y < frame.rows; ++y)
    for (int x = 0; x < frame.cols; ++x)
      if (band.at<uint8_t>(y, x)) {
        const cv::Vec3b p = frame.at<cv::Vec3b>(y, x), q = truth.at<cv::Vec3b>(y, x);
        edge += (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2])) / 3.0;
        ++edgePixels;
      }
  EXPECT_LE(edge / edgePixels, 6.0) << "a rim of the old backdrop";
}

// Transparent: no backdrop left (alpha 0 away from the bottle, whole inside
// it with its colours as shot); a kept shadow is a veil of black of the
// shadow's depth, a removed one nothing; laid on white, the frame is the
// white key's, edge and shadow included.
TEST(BackdropKey, TransparentLeavesTheObjectAndItsShadowAlone) {
  const TShot shot = Shot(1.0, 7, false, true);
  const cv::Rect corner(0, 0, 40, 40), deepest(205, 185, 20, 10);
  cv::Mat shrunk;
  cv::erode(shot.truth, shrunk, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(7, 7)));
  for (const auto shadow : {TBackdropSetting::Shadow::Keep, TBackdropSetting::Shadow::Remove}) {
    TBackdropSetting none, white;
    ASSERT_TRUE(ParseBackdropMode("transparent", none));
    ASSERT_TRUE(ParseBackdropMode("white", white));
    none.shadow = white.shadow = shadow;
    cv::Mat frame = shot.picture.clone(), alpha, whiteFrame = shot.picture.clone();
    ASSERT_TRUE(KeyBackdrop(frame, none, {1, 1, 1}, &alpha).keyed);
    ASSERT_TRUE(KeyBackdrop(whiteFrame, white).keyed);
    ASSERT_EQ(alpha.type(), CV_8U);
    EXPECT_LE(cv::mean(alpha(corner))[0], 1.0);
    EXPECT_EQ(cv::countNonZero((alpha < 255) & shrunk), 0);
    cv::Mat diff;
    cv::absdiff(frame, shot.picture, diff);
    std::vector<cv::Mat> channels;
    cv::split(diff, channels);
    for (const cv::Mat& c : channels) EXPECT_EQ(cv::countNonZero((c > 1) & shrunk), 0) << "the object changed";
    if (shadow == TBackdropSetting::Shadow::Keep) {
      EXPECT_NEAR(cv::mean(alpha(deepest))[0], 255 * 0.33, 15);
      EXPECT_LE(cv::mean(frame(deepest))[1], 10);
    } else {
      EXPECT_LE(cv::mean(alpha(deepest))[0], 2);
    }
    cv::Mat a3, laid;
    cv::cvtColor(alpha, a3, cv::COLOR_GRAY2BGR);
    a3.convertTo(a3, CV_32FC3, 1.0 / 255);
    cv::Mat f;
    frame.convertTo(f, CV_32FC3);
    laid = f.mul(a3) + (cv::Scalar::all(1) - a3) * 255;
    laid.convertTo(laid, CV_8UC3);
    cv::absdiff(laid, whiteFrame, diff);
    EXPECT_LE(cv::mean(diff)[1], 1.0) << ShadowText(shadow);
    double worst = 0;
    cv::minMaxLoc(diff.reshape(1), nullptr, &worst);
    EXPECT_LE(worst, 8) << ShadowText(shadow);
  }
}

// A product cut by the frame's edge over most of its height (a box set
// tight): the backdrop is still found around it, and the product kept whole.
TEST(BackdropKey, FindsTheBackdropBesideAProductAtTheEdge) {
  cv::Mat frame(240, 320, CV_8UC3, cv::Scalar(228, 220, 216)), truth = cv::Mat::zeros(240, 320, CV_8U);
  cv::rectangle(frame, {0, 40}, {39, 199}, cv::Scalar(46, 58, 176), -1);
  cv::rectangle(truth, {0, 40}, {39, 199}, 255, -1);
  cv::Mat grain(frame.size(), CV_8UC3);
  cv::randn(grain, cv::Scalar::all(0), cv::Scalar::all(2.5));
  frame += grain;
  TBackdropSetting white;
  ASSERT_TRUE(ParseBackdropMode("white", white));
  cv::Mat alpha;
  const TBackdropKey key = KeyBackdrop(frame, white, {1, 1, 1}, &alpha);
  ASSERT_TRUE(key.keyed) << key.doubt;
  const cv::Mat mask = alpha >= 128;
  EXPECT_GE(cv::countNonZero(mask & truth) / static_cast<double>(cv::countNonZero(mask | truth)), 0.97);
}

// A cast shadow is backdrop: removed it is white, kept it darkens the white as
// it darkened the grey; a grey bottle, of the backdrop's own hue, stays whole
// beside the lighter shadow it casts.
TEST(BackdropKey, ShadowsAreTheBackdropsAndGreyObjectsStay) {
  TBackdropSetting white;
  ASSERT_TRUE(ParseBackdropMode("white", white));
  const cv::Mat shadowed(Shot(1.0, 7, false, true).picture);
  const cv::Rect deepest(205, 185, 20, 10);
  for (const auto shadow : {TBackdropSetting::Shadow::Remove, TBackdropSetting::Shadow::Keep}) {
    white.shadow = shadow;
    cv::Mat frame = shadowed.clone(), alpha;
    ASSERT_TRUE(KeyBackdrop(frame, white, {1, 1, 1}, &alpha).keyed);
    EXPECT_EQ(cv::countNonZero(alpha(deepest) >= 128), 0) << "the shadow taken for the object";
    const double level = cv::mean(frame(deepest))[1];
    if (shadow == TBackdropSetting::Shadow::Remove)
      EXPECT_GE(level, 253);
    else
      EXPECT_NEAR(level, 255 * (1 - 0.33), 12);
  }
  // Where the shadow meets the product, the pixels just outside its edge are
  // the new backdrop too: the shadow really behind them is what is exchanged.
  {
    white.shadow = TBackdropSetting::Shadow::Remove;
    const TShot deep = Shot(1.0, 7, false, true, false, 0.6);
    cv::Mat frame = deep.picture.clone();
    ASSERT_TRUE(KeyBackdrop(frame, white).keyed);
    cv::Mat near, touching, grey;
    cv::dilate(deep.truth, near, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(9, 9)));
    cv::dilate(deep.truth, touching, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(5, 5)));
    cv::Mat ring = near & ~touching;
    ring(cv::Rect(0, 0, 160, 240)).setTo(0);  // the side the shadow falls on
    ring(cv::Rect(0, 0, 320, 150)).setTo(0);
    cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
    ASSERT_GT(cv::countNonZero(ring), 40);
    EXPECT_GE(cv::mean(grey, ring)[0], 250);
  }
  const TShot grey = Shot(1.0, 7, false, true, true, 0.2);
  cv::Mat frame = grey.picture.clone(), alpha;
  const TBackdropKey key = KeyBackdrop(frame, white, {1, 1, 1}, &alpha);
  ASSERT_TRUE(key.keyed);
  // Keyed, yet said to be doubtful: no colour parts such a product from its shadow.
  EXPECT_EQ(key.reason, TKeyDoubt::LikeBackdrop);
  cv::Mat coloured = shadowed.clone();
  EXPECT_EQ(KeyBackdrop(coloured, white).reason, TKeyDoubt::None);
  const cv::Mat mask = alpha >= 128;
  EXPECT_GE(cv::countNonZero(mask & grey.truth) / static_cast<double>(cv::countNonZero(mask | grey.truth)), 0.98);
}

// A colour of the user's choice, and nothing done where no object stands out.
TEST(BackdropKey, TakesAnyColourAndLeavesAnEmptyFrameAlone) {
  TBackdropSetting colour;
  ASSERT_TRUE(ParseBackdropMode("#204080", colour));
  cv::Mat frame = Shot().picture.clone();
  ASSERT_TRUE(KeyBackdrop(frame, colour).keyed);
  const cv::Vec3b corner = frame.at<cv::Vec3b>(5, 5);
  EXPECT_EQ(corner, cv::Vec3b(0x80, 0x40, 0x20));  // BGR
  cv::Mat empty(240, 320, CV_8UC3, cv::Scalar(200, 200, 200)), before = empty.clone();
  const TBackdropKey key = KeyBackdrop(empty, colour);
  EXPECT_FALSE(key.keyed);
  EXPECT_FALSE(key.doubt.empty());
  EXPECT_EQ(cv::norm(empty, before, cv::NORM_INF), 0);
}

// A pale product on pale paper, the light's bright spot behind it: from the
// frame alone the paper around says the product is paper, but against a photo
// of the empty paper (shot in a darker exposure) it is keyed whole, the paper
// becomes white, and the frame's own light is followed.
TEST(BackdropKey, KeysAgainstAPhotoOfTheEmptyBackdrop) {
  const int w = 320, h = 240;
  const auto paper = [&](double exposure, unsigned seed, const cv::Mat& object) {
    cv::Mat f(h, w, CV_32FC3);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const double u = x - 160.0, v = y - 140.0;
        const float level = static_cast<float>(180 + 50 * std::exp(-(u * u + v * v) / (2 * 45.0 * 45.0)));
        f.at<cv::Vec3f>(y, x) = object.empty() || !object.at<uint8_t>(y, x) ? cv::Vec3f(level - 3, level, level + 4)
                                                                          : cv::Vec3f(181, 184, 188);
      }
    cv::GaussianBlur(f, f, cv::Size(), 0.8);
    std::mt19937 random(seed);
    std::normal_distribution<float> grain(0, 2.5);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) f.at<cv::Vec3f>(y, x)[c] = static_cast<float>(f.at<cv::Vec3f>(y, x)[c] * exposure) + grain(random);
    cv::Mat out;
    f.convertTo(out, CV_8UC3);
    return out;
  };
  cv::Mat truth = cv::Mat::zeros(h, w, CV_8U);
  cv::ellipse(truth, {160, 140}, {38, 70}, 0, 0, 360, 255, -1);
  const cv::Mat shot = paper(1.0, 3, truth), empty = paper(0.9, 4, {});
  TBackdropSetting white;
  ASSERT_TRUE(ParseBackdropMode("white", white));
  const auto iou = [&](const cv::Mat& alpha) {
    const cv::Mat mask = alpha.empty() ? cv::Mat::zeros(h, w, CV_8U) : cv::Mat(alpha >= 128);
    return cv::countNonZero(mask & truth) / static_cast<double>(cv::countNonZero(mask | truth));
  };
  cv::Mat alone = shot.clone(), guessed;
  KeyBackdrop(alone, white, {1, 1, 1}, &guessed);
  EXPECT_LT(iou(guessed), 0.9);
  cv::Mat frame = shot.clone(), alpha;
  const TBackdropKey key = KeyBackdrop(frame, white, {1, 1, 1}, &alpha, empty);
  ASSERT_TRUE(key.keyed) << key.doubt;
  EXPECT_GE(iou(alpha), 0.98);
  cv::Mat grown;
  cv::dilate(truth, grown, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(7, 7)));
  cv::Mat grey;
  cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
  EXPECT_GE(cv::countNonZero((grey >= 253) & ~grown) / static_cast<double>(cv::countNonZero(~grown)), 0.995);
}

// A size that jumps off the course the others take round the turn is doubted;
// a product that shows its wide side twice a turn, or a box its corners, is not.
TEST(MaskCheck, DoubtsASizeThatJumpsOffTheTurnsCourse) {
  const auto course = [](size_t n, double twice, double fourTimes) {
    std::vector<double> s;
    for (size_t i = 0; i < n; ++i) {
      const double angle = 2 * CV_PI * static_cast<double>(i) / static_cast<double>(n);
      s.push_back(0.2 + twice * std::cos(2 * angle) + fourTimes * std::cos(4 * angle));
    }
    return s;
  };
  const auto with = [](std::vector<double> s, size_t at, double factor) {
    s[at] *= factor;
    return s;
  };
  const auto only = [](size_t n, std::vector<size_t> at) {
    std::vector<bool> j(n, false);
    for (size_t k : at) j[k] = true;
    return j;
  };
  struct Case {
    std::vector<double> shares;
    std::vector<bool> jumps;
  };
  const auto shoe = course(24, 0.08, 0), box = course(24, 0.02, 0.03);
  const Case cases[] = {
      {shoe, only(24, {})},
      {box, only(24, {})},
      {with(shoe, 5, 1.4), only(24, {5})},
      {with(box, 0, 0.6), only(24, {0})},
      {with(with(shoe, 3, 1.5), 17, 0.65), only(24, {3, 17})},
      {with(shoe, 3, 1.15), only(24, {})},
      {with(with(shoe, 3, 0.0), 7, 1.5), only(24, {7})},  // no product in one: left out of the course
      {with(course(8, 0.08, 0), 2, 1.5), only(8, {})},   // too few to tell a shape from a fault
  };
  for (const Case& c : cases) EXPECT_EQ(ShareJumps(c.shares), c.jumps) << ::testing::PrintToString(c.shares);
}

// Every photo's box keyed as the export would: the one where the product
// grew a dark strip and the one with no product are named, the rest are not.
TEST(MaskCheck, NamesThePhotosWhoseMasksAreDoubtful) {
  std::vector<cv::Mat> boxes;
  for (unsigned i = 0; i < 18; ++i) boxes.push_back(Shot(1.0, 20 + i).picture);
  cv::rectangle(boxes[2], {60, 160}, {125, 200}, cv::Scalar(30, 30, 60), -1);  // a dark strip joined to the product
  boxes[4] = cv::Mat(240, 320, CV_8UC3, cv::Scalar(200, 204, 207));            // nothing in front of the backdrop
  std::atomic<bool> cancel{false};
  int told = 0;
  const std::vector<TMaskVerdict> verdicts = CheckMasks(boxes, TBackdropSetting{}, {}, [&](int done) { told = done; }, &cancel);
  ASSERT_EQ(verdicts.size(), boxes.size());
  EXPECT_EQ(told, 18);
  for (size_t i = 0; i < verdicts.size(); ++i) EXPECT_EQ(verdicts[i].Doubtful(), i == 2 || i == 4) << i;
  EXPECT_TRUE(verdicts[2].jumps);
  EXPECT_EQ(verdicts[4].reason, TKeyDoubt::NoObject);
  EXPECT_NEAR(verdicts[0].share, verdicts[1].share, 0.01);
}

// Even light: a series whose exposure flickers by ±8 % comes out with the
// backdrop's mean steady to half a level.
// A flicker of ±8 %: each frame's backdrop comes back to the series' light,
// also where the brighter frames clip the top of a bright sweep (a clipped
// pixel says nothing of its frame's exposure, and leans the others' dark).
TEST(BackdropKey, EvenLightStillsAFlicker) {
  for (const double exposure : {1.0, 1.15}) {
    std::vector<cv::Mat> series;
    for (int i = 0; i < 12; ++i) series.push_back(Shot(exposure * (1.0 + 0.08 * std::sin(i * 2.1)), 11 + i).picture);
    const std::vector<cv::Vec3d> gains = EvenLightGains(series);
    ASSERT_EQ(gains.size(), series.size());
    TBackdropSetting keep;
    keep.evenLight = true;
    const cv::Rect unclipped(0, 200, 60, 40);  // low on the sweep: never clipped
    double low = 1e9, high = -1e9, rawLow = 1e9, rawHigh = -1e9;
    for (size_t i = 0; i < series.size(); ++i) {
      const double raw = cv::mean(series[i](unclipped))[1];
      cv::Mat frame = series[i].clone();
      KeyBackdrop(frame, keep, gains[i]);
      const double even = cv::mean(frame(unclipped))[1];
      low = std::min(low, even), high = std::max(high, even);
      rawLow = std::min(rawLow, raw), rawHigh = std::max(rawHigh, raw);
    }
    EXPECT_GT(rawHigh - rawLow, 20) << exposure;  // the flicker was there
    EXPECT_LE(high - low, 0.7) << exposure;
  }
}

// A warm light on a near-white sweep: its red is blown in the brighter frames,
// so the red that tells those frames' light is the turning product's own. The
// red gain follows the other channels' (the flicker is the same in each), and
// the colours the backdrop keeps do not flicker.
TEST(BackdropKey, EvenLightFollowsTheOtherChannelsWhereOneIsBlown) {
  const int w = 320, h = 240, n = 12;
  std::mt19937 random(5);
  std::normal_distribution<float> grain(0, 2.5);
  std::vector<cv::Mat> series;
  for (int i = 0; i < n; ++i) {
    const double flicker = 1.0 + 0.08 * std::sin(i * 2.1), turn = i * CV_PI / 6;
    cv::Mat f(h, w, CV_32FC3);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const float fall = static_cast<float>(12.0 * y / h);
        f.at<cv::Vec3f>(y, x) = cv::Vec3f(200 - fall, 214 - fall, 248 - fall);  // BGR
      }
    // A box's face turning to the light: its colour changes from frame to frame.
    const cv::Vec3f face(static_cast<float>(90 + 40 * std::sin(turn)), static_cast<float>(120 + 50 * std::sin(turn)),
                         static_cast<float>(170 + 60 * std::sin(turn + 1)));
    cv::rectangle(f, {90, 60}, {230, 190}, face, -1);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        cv::Vec3f& p = f.at<cv::Vec3f>(y, x);
        for (int c = 0; c < 3; ++c) p[c] = static_cast<float>(p[c] * flicker) + grain(random);
      }
    cv::Mat shot;
    f.convertTo(shot, CV_8UC3);
    series.push_back(shot);
  }
  const std::vector<cv::Vec3d> gains = EvenLightGains(series);
  ASSERT_EQ(gains.size(), series.size());
  double lowRed = 1e9, highRed = -1e9;
  for (const cv::Vec3d& g : gains) lowRed = std::min(lowRed, g[2] / g[1]), highRed = std::max(highRed, g[2] / g[1]);
  EXPECT_LE(highRed - lowRed, 0.005);  // red evened as green is
  TBackdropSetting keep;
  keep.evenLight = true;
  const cv::Rect side(0, 20, 60, 200);  // the sweep beside the box
  cv::Vec3d low(1e9, 1e9, 1e9), high(-1e9, -1e9, -1e9);
  for (int i = 0; i < n; ++i) {
    cv::Mat frame = series[static_cast<size_t>(i)].clone();
    KeyBackdrop(frame, keep, gains[static_cast<size_t>(i)]);
    const cv::Scalar mean = cv::mean(frame(side));
    for (int c = 0; c < 2; ++c) low[c] = std::min(low[c], mean[c]), high[c] = std::max(high[c], mean[c]);
  }
  EXPECT_LE(high[0] - low[0], 0.7);
  EXPECT_LE(high[1] - low[1], 0.7);
}


// A near-white sweep whose top the brighter frames clip: which pixels tell a
// frame's light must not hang on its grain (a pixel kept only where grain took
// the brighter frames below white leans their gains up). Each gain undoes its
// frame's flicker, to a small part of a level.
TEST(BackdropKey, EvenLightGainsDoNotLeanWhereTheBrighterFramesClip) {
  const int w = 320, h = 240, n = 12;
  std::mt19937 random(9);
  std::normal_distribution<float> grain(0, 2.5);
  std::vector<cv::Mat> series;
  std::vector<double> flicker;
  for (int i = 0; i < n; ++i) {
    flicker.push_back(1.0 + 0.08 * std::sin(i * 2.1));
    cv::Mat f(h, w, CV_32FC3);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const float level = static_cast<float>(250 - 45.0 * y / h);  // white at the top, 205 at the foot
        for (int c = 0; c < 3; ++c) f.at<cv::Vec3f>(y, x)[c] = static_cast<float>(level * flicker.back()) + grain(random);
      }
    cv::Mat shot;
    f.convertTo(shot, CV_8UC3);
    series.push_back(shot);
  }
  const std::vector<cv::Vec3d> gains = EvenLightGains(series);
  ASSERT_EQ(gains.size(), series.size());
  for (int c = 0; c < 3; ++c) {
    double low = 1e9, high = -1e9;
    for (int i = 0; i < n; ++i) {
      const double undone = gains[static_cast<size_t>(i)][c] * flicker[static_cast<size_t>(i)];
      low = std::min(low, undone), high = std::max(high, undone);
    }
    EXPECT_LE((high - low) / low, 0.0008) << "channel " << c;  // 0.2 of a level at 240
  }
}

// A sweep blown white in every frame and a product whose every pixel's light
// changes from frame to frame: nothing stands still to tell the exposure, so
// nothing is evened (a gain read off the turning product would make it
// flicker more, not less).
TEST(BackdropKey, EvenLightLeavesASeriesWithNothingStill) {
  std::mt19937 random(3);
  std::uniform_int_distribution<int> paint(40, 200);
  std::vector<cv::Mat> series;
  for (int i = 0; i < 12; ++i) {
    cv::Mat shot(240, 320, CV_8UC3, cv::Scalar(255, 255, 255));
    const double flicker = 1.0 + 0.08 * std::sin(i * 2.1);
    for (int y = 60; y < 180; ++y)
      for (int x = 100; x < 220; ++x)
        for (int c = 0; c < 3; ++c) shot.at<cv::Vec3b>(y, x)[c] = cv::saturate_cast<uint8_t>(paint(random) * flicker);
    series.push_back(shot);
  }
  for (const cv::Vec3d& gain : EvenLightGains(series)) EXPECT_EQ(gain, cv::Vec3d(1, 1, 1));
}


// A sweep a little short of white, which the brighter frames of a ±8 %
// flicker blow: nothing still tells their light, so they are named and left at
// the series' usual gain (not read off the turning product); the others are
// evened as ever.
TEST(BackdropKey, EvenLightNamesThePicturesNothingStillTells) {
  std::mt19937 random(8);
  std::normal_distribution<float> grain(0, 2.0);
  std::uniform_int_distribution<int> paint(225, 255);  // a pale product: no darker level beside it
  std::vector<cv::Mat> series;
  std::vector<double> flicker;
  for (int i = 0; i < 12; ++i) {
    flicker.push_back(1.0 + 0.08 * std::sin(i * 2.1));
    cv::Mat shot(240, 320, CV_8UC3);
    for (int y = 0; y < shot.rows; ++y)
      for (int x = 0; x < shot.cols; ++x)
        for (int c = 0; c < 3; ++c) {
          const bool product = y >= 70 && y < 170 && x >= 110 && x < 210;
          shot.at<cv::Vec3b>(y, x)[c] = cv::saturate_cast<uint8_t>((product ? paint(random) : 234.0) * flicker.back() + grain(random));
        }
    series.push_back(shot);
  }
  TEvenLightReport report;
  const std::vector<cv::Vec3d> gains = EvenLightGains(series, &report);
  ASSERT_EQ(gains.size(), series.size());
  EXPECT_TRUE(report.anything);
  EXPECT_EQ(report.untold, (std::vector<size_t>{1, 4, 7, 10}));  // the brightest: 234 lifted by 7 % is blown
  std::vector<double> told;
  for (size_t i = 0; i < series.size(); ++i)
    if (std::find(report.untold.begin(), report.untold.end(), i) == report.untold.end()) told.push_back(gains[i][1]);
  std::vector<double> undone;
  for (size_t i = 0; i < series.size(); ++i)
    if (std::find(report.untold.begin(), report.untold.end(), i) == report.untold.end()) undone.push_back(gains[i][1] * flicker[i]);
  const auto [low, high] = std::minmax_element(undone.begin(), undone.end());
  EXPECT_LE((*high - *low) / *low, 0.002);
  std::sort(told.begin(), told.end());
  for (size_t i : report.untold) EXPECT_NEAR(gains[i][1], told[told.size() / 2], 0.01) << i;
}

}  // namespace kav
