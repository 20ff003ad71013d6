/*
 * Fits a quadratic colour surface by least squares and measures how far pixels lie from it. Fit
 * comes first: it sets the picture size, the coefficients and the sampled border points that the
 * other methods read. FitAround may then replace the coefficients alone, given a mask of what
 * stands out. DistanceMap turns the surface into a smoothed distance per pixel, and Threshold
 * reads that same map at the border points to find the level that separates backdrop from object.
 */
#include "editor/workarea/BackdropModel.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "common/Median.h"

namespace kav {

bool TBackdropModel::Fit(const cv::Mat& picture, bool bottomToo) {
  width_ = picture.cols, height_ = picture.rows;
  const int band = std::max(2, std::min(width_, height_) / 30);
  // Thins the border to a few thousand points whatever the picture's size: at 1200 x 900 the band
  // is 30 and the step 31, so about 79,200 border pixels give some 2,550 points.
  const int step = std::max(1, (width_ + height_) * 2 * band / 4000);
  std::vector<cv::Point> points;
  int n = 0;
  // The top and the sides down to the lower sixth: the bottom of a turntable
  // photo is mostly table or plate.
  auto take = [&](int x, int y) {
    if (n++ % step == 0) points.emplace_back(x, y);
  };
  for (int y = 0; y < band; ++y)
    for (int x = 0; x < width_; ++x) take(x, y);
  const int sidesTo = bottomToo ? height_ - band : height_ * 5 / 6;
  // i runs over both side strips in one loop: with width 1200 and band 30, i = 29 is column 29 and
  // i = 30 jumps to column 1170.
  for (int y = band; y < sidesTo; ++y)
    for (int i = 0; i < 2 * band; ++i) take(i < band ? i : width_ - 2 * band + i, y);
  if (bottomToo)
    for (int y = height_ - band; y < height_; ++y)
      for (int x = 0; x < width_; ++x) take(x, y);
  // Three points per unknown, 18 in all, is the least that Solve accepts too.
  if (points.size() < 3 * Terms) return false;
  // From all the points, and from those near the border's median colour: a
  // product touching the edge over a long stretch bends a fit to all of them
  // towards it, and every residual with it, so that a limit taken from them
  // keeps it in; a steep sweep is better fitted from all. The second only
  // when it lays clearly more points (a tenth of them) within a few levels of itself.
  std::vector<bool> all(points.size(), true), near(points.size(), true);
  {
    cv::Vec3d middle;
    for (int c = 0; c < 3; ++c) {
      std::vector<double> channel;
      for (const cv::Point& p : points) channel.push_back(picture.ptr<uint8_t>(p.y)[p.x * 3 + c]);
      middle[c] = Median(std::move(channel));
    }
    std::vector<double> away(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
      const uint8_t* px = picture.ptr<uint8_t>(points[i].y) + points[i].x * 3;
      away[i] = cv::norm(cv::Vec3d(px[0], px[1], px[2]) - middle);
    }
    // 1.4826 scales a median deviation to a standard deviation for normal noise. The floor of 6
    // keeps a very even border from shedding points over mere grain: a median of 1 gives 4.4, so 6
    // applies, while a median of 4 gives 17.8.
    const double limit = std::max(6.0, 3.0 * 1.4826 * Median(away));
    for (size_t i = 0; i < points.size(); ++i) near[i] = away[i] <= limit;
  }
  int bestClose = -1;
  std::vector<bool> use;
  double best[3][Terms] = {};
  for (std::vector<bool>* start : {&all, &near}) {
    if (!Refine(picture, points, *start)) continue;
    int close = 0;
    for (const cv::Point& p : points) close += Distance(picture, p.x, p.y) <= 8.0;
    // The order of the two starts matters, since the later one must win by a margin: if 1,500 of
    // 2,500 points are close under the first, the second needs more than 1,750. Where the first
    // could not be solved, the second is taken however few it lays close.
    if (bestClose >= 0 && close <= bestClose + static_cast<int>(points.size() / 10)) continue;
    bestClose = close, use = *start;
    // The next Refine overwrites coefficients_, so the better surface is kept aside and put back
    // after the loop.
    std::copy(&coefficients_[0][0], &coefficients_[0][0] + 3 * Terms, &best[0][0]);
  }
  if (bestClose < 0) return false;
  std::copy(&best[0][0], &best[0][0] + 3 * Terms, &coefficients_[0][0]);
  // The points and their flags stay parallel, index for index; Threshold and BorderFit depend on
  // that.
  border_ = points;
  borderUse_ = use;
  return true;
}

bool TBackdropModel::FitAround(const cv::Mat& picture, const cv::Mat& standsOut) {
  if (picture.cols != width_ || picture.rows != height_ || standsOut.size() != picture.size()) return false;
  // Kept clear of the object by a margin: its soft edge and shadow stand out less than the threshold.
  const int margin = std::max(2, width_ / 60);
  cv::Mat away;
  cv::dilate(standsOut, away, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * margin + 1, 2 * margin + 1)));
  // A grid of roughly 6,000 points over the whole picture: 1200 x 900 gives a step of 13 and 92 x
  // 69 cells, of which at least 1,587 must be clear of the object.
  const int step = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(width_) * height_ / 6000.0)));
  std::vector<cv::Point> points;
  for (int y = step / 2; y < height_; y += step)
    for (int x = step / 2; x < width_; x += step)
      if (!away.at<uint8_t>(y, x)) points.emplace_back(x, y);
  if (points.size() < 3 * Terms || points.size() * 4 < static_cast<size_t>(width_ / step) * (height_ / step)) return false;
  // Refine may change the coefficients in an early round and still fail in a later one, so the old
  // surface has to be saved to be restored.
  double before[3][Terms];
  std::copy(&coefficients_[0][0], &coefficients_[0][0] + 3 * Terms, &before[0][0]);
  std::vector<bool> use(points.size(), true);
  if (Refine(picture, points, use)) return true;
  std::copy(&before[0][0], &before[0][0] + 3 * Terms, &coefficients_[0][0]);
  return false;
}

// `use` is both input and output: it starts the fit and ends as the set the final Solve was given.
// False as soon as a round is left with too few points.
bool TBackdropModel::Refine(const cv::Mat& picture, const std::vector<cv::Point>& points, std::vector<bool>& use) {
  for (int round = 0; round < 3; ++round) {
    if (!Solve(picture, points, use)) return false;
    std::vector<double> residual(points.size());
    std::vector<double> inliers;
    for (size_t i = 0; i < points.size(); ++i) {
      residual[i] = Distance(picture, points[i].x, points[i].y);
      if (use[i]) inliers.push_back(residual[i]);
    }
    const double limit = std::max(6.0, 3.0 * 1.4826 * Median(inliers));
    // Every point is judged afresh, not just those in use, so one dropped early can return once
    // the surface has moved closer to it.
    for (size_t i = 0; i < points.size(); ++i) use[i] = residual[i] <= limit;
  }
  return Solve(picture, points, use);
}

cv::Mat TBackdropModel::DistanceMap(const cv::Mat& picture) const {
  cv::Mat distance(height_, width_, CV_32F);
  for (int y = 0; y < height_; ++y) {
    float* out = distance.ptr<float>(y);
    const uint8_t* in = picture.ptr<uint8_t>(y);
    const double v = Coordinate(y, height_);
    // With v fixed along a row, the six terms fold into three, which saves evaluating all of them
    // at each pixel.
    double c0[3], c1[3], c2[3];  // the row's quadratic in u per channel
    for (int c = 0; c < 3; ++c) {
      const double* k = coefficients_[c];
      c0[c] = k[0] + k[2] * v + k[5] * v * v;
      c1[c] = k[1] + k[4] * v;
      c2[c] = k[3];
    }
    for (int x = 0; x < width_; ++x) {
      const double u = Coordinate(x, width_);
      double sum = 0;
      for (int c = 0; c < 3; ++c) {
        const double d = in[x * 3 + c] - (c0[c] + (c1[c] + c2[c] * u) * u);
        sum += d * d;
      }
      out[x] = static_cast<float>(std::sqrt(sum));
    }
  }
  cv::GaussianBlur(distance, distance, cv::Size(5, 5), 1.0);
  return distance;
}

// Expects the map from DistanceMap, whose smoothing lowers grain at the border and elsewhere
// alike. The 95th percentile lets a few stray border points pass without raising the level: a
// percentile of 2 gives 5, lifted to 8, and one of 6 gives 15.
float TBackdropModel::Threshold(const cv::Mat& distance) const {
  std::vector<double> values;
  for (size_t i = 0; i < border_.size(); ++i)
    if (borderUse_[i]) values.push_back(distance.at<float>(border_[i]));
  if (values.empty()) return 14.0f;
  std::sort(values.begin(), values.end());
  const double p95 = values[values.size() * 95 / 100];
  return static_cast<float>(std::max(8.0, 2.5 * p95));
}

// The value is not clamped, so a steep surface can leave 0 to 255.
cv::Vec3d TBackdropModel::ColourAt(int x, int y) const {
  double terms[Terms];
  Row(Coordinate(x, width_), Coordinate(y, height_), terms);
  cv::Vec3d colour;
  for (int c = 0; c < 3; ++c) {
    colour[c] = 0;
    for (int t = 0; t < Terms; ++t) colour[c] += coefficients_[c][t] * terms[t];
  }
  return colour;
}

double TBackdropModel::BorderFit() const {
  if (borderUse_.empty()) return 0;
  return static_cast<double>(std::count(borderUse_.begin(), borderUse_.end(), true)) / static_cast<double>(borderUse_.size());
}

cv::Mat TBackdropModel::Surface() const {
  cv::Mat surface(height_, width_, CV_32FC3);
  for (int y = 0; y < height_; ++y) {
    cv::Vec3f* out = surface.ptr<cv::Vec3f>(y);
    const double v = Coordinate(y, height_);
    double c0[3], c1[3], c2[3];  // the row's quadratic in u per channel, as DistanceMap has it
    for (int c = 0; c < 3; ++c) {
      const double* k = coefficients_[c];
      c0[c] = k[0] + k[2] * v + k[5] * v * v, c1[c] = k[1] + k[4] * v, c2[c] = k[3];
    }
    for (int x = 0; x < width_; ++x) {
      const double u = Coordinate(x, width_);
      for (int c = 0; c < 3; ++c) out[x][c] = static_cast<float>(c0[c] + (c1[c] + c2[c] * u) * u);
    }
  }
  return surface;
}

// One row per point in use and one right-hand column per channel, so a single decomposition solves
// all three channels and x comes out as terms by channels. The coefficients are written only on
// success.
bool TBackdropModel::Solve(const cv::Mat& picture, const std::vector<cv::Point>& points, const std::vector<bool>& use) {
  const int count = static_cast<int>(std::count(use.begin(), use.end(), true));
  if (count < 3 * Terms) return false;
  cv::Mat a(count, Terms, CV_64F), b(count, 3, CV_64F), x;
  int r = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    if (!use[i]) continue;
    Row(Coordinate(points[i].x, width_), Coordinate(points[i].y, height_), a.ptr<double>(r));
    const uint8_t* p = picture.ptr<uint8_t>(points[i].y) + points[i].x * 3;
    for (int c = 0; c < 3; ++c) b.at<double>(r, c) = p[c];
    ++r;
  }
  if (!cv::solve(a, b, x, cv::DECOMP_SVD)) return false;
  for (int c = 0; c < 3; ++c)
    for (int t = 0; t < Terms; ++t) coefficients_[c][t] = x.at<double>(t, c);
  return true;
}

// Euclidean distance over the three channels at a single pixel, without the smoothing DistanceMap
// applies.
double TBackdropModel::Distance(const cv::Mat& picture, int x, int y) const {
  double terms[Terms];
  Row(Coordinate(x, width_), Coordinate(y, height_), terms);
  const uint8_t* p = picture.ptr<uint8_t>(y) + x * 3;
  double sum = 0;
  for (int c = 0; c < 3; ++c) {
    double model = 0;
    for (int t = 0; t < Terms; ++t) model += coefficients_[c][t] * terms[t];
    sum += (p[c] - model) * (p[c] - model);
  }
  return std::sqrt(sum);
}

}  // namespace kav
