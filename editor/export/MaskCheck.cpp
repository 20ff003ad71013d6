#include "editor/export/MaskCheck.h"

#include <algorithm>
#include <cmath>

namespace kav {

namespace {

// A row of the turn's smooth course at photo k of n: its mean and `harmonics` harmonics.
cv::Mat CourseRow(size_t k, size_t n, int harmonics) {
  cv::Mat r(1, 1 + 2 * harmonics, CV_64F);
  const double angle = 2 * CV_PI * static_cast<double>(k) / static_cast<double>(n);
  r.at<double>(0) = 1;
  for (int h = 1; h <= harmonics; ++h) r.at<double>(2 * h - 1) = std::cos(h * angle), r.at<double>(2 * h) = std::sin(h * angle);
  return r;
}

// How far share i is off the course the others (not `out`) take, against that course; 0 when they cannot tell.
double OffCourse(const std::vector<double>& shares, const std::vector<bool>& out, size_t i, int harmonics) {
  const size_t n = shares.size();
  cv::Mat a(0, 1 + 2 * harmonics, CV_64F), b(0, 1, CV_64F);
  for (size_t k = 0; k < n; ++k)
    if (k != i && !out[k]) a.push_back(CourseRow(k, n, harmonics)), b.push_back(shares[k]);
  cv::Mat x;
  if (a.rows < a.cols + 2 || !cv::solve(a, b, x, cv::DECOMP_SVD)) return 0;
  const double expected = cv::Mat(CourseRow(i, n, harmonics) * x).at<double>(0);
  return expected > 0 ? std::abs(shares[i] - expected) / expected : 0;
}

}  // namespace

std::vector<bool> ShareJumps(const std::vector<double>& shares) {
  const size_t n = shares.size();
  std::vector<bool> jumps(n, false);
  // A product's size round the turn is smooth: its mean and up to four times
  // a turn (a shoe shows its side twice, a box its corners four times). Fewer
  // photos than that takes tell a product's shape from a fault no better than chance.
  std::vector<bool> out(n, false);
  for (size_t i = 0; i < n; ++i) out[i] = shares[i] <= 0;
  const auto seen = static_cast<size_t>(std::count(out.begin(), out.end(), false));
  const int harmonics = seen >= 16 ? 4 : 0;
  if (harmonics == 0) return jumps;
  // Photos without a product are no part of the course; then the worst photo
  // off the others' course is set aside, again and again, while it is off by
  // more than a quarter (one bad photo bends the course the others are read by).
  for (size_t round = 0; round < n / 4; ++round) {
    size_t worst = n;
    double most = 0.25;
    for (size_t i = 0; i < n; ++i)
      if (!out[i])
        if (const double off = OffCourse(shares, out, i, harmonics); off > most) most = off, worst = i;
    if (worst == n) break;
    out[worst] = jumps[worst] = true;
  }
  return jumps;
}

std::vector<TMaskVerdict> CheckMasks(const std::vector<cv::Mat>& boxes, const TBackdropSetting& setting,
                                     const cv::Mat& reference, const std::function<void(int done)>& progress,
                                     const std::atomic<bool>* cancel) {
  TBackdropSetting keyed = setting;
  if (keyed.mode == TBackdropSetting::Mode::Keep) ParseBackdropMode("white", keyed);
  keyed.evenLight = false;  // the mask does not depend on the gain
  std::vector<TMaskVerdict> verdicts(boxes.size());
  std::vector<double> shares(boxes.size(), 0.0);
  for (size_t i = 0; i < boxes.size(); ++i) {
    if (cancel && *cancel) break;
    cv::Mat frame = boxes[i].clone();
    const cv::Mat empty = !reference.empty() && reference.size() == frame.size() ? reference : cv::Mat();
    const TBackdropKey key = KeyBackdrop(frame, keyed, {1, 1, 1}, nullptr, empty);
    verdicts[i].reason = frame.empty() ? TKeyDoubt::FrameTooSmall : key.reason;
    verdicts[i].share = shares[i] = key.keyed ? key.objectShare : 0.0;
    if (progress) progress(static_cast<int>(i + 1));
  }
  const std::vector<bool> jumps = ShareJumps(shares);
  for (size_t i = 0; i < verdicts.size(); ++i) verdicts[i].jumps = jumps[i] && shares[i] > 0;
  return verdicts;
}

}  // namespace kav
