#include "editor/workarea/StillCamera.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include <opencv2/imgproc.hpp>

#include "common/Median.h"
#include "common/Parallel.h"

namespace kav {

namespace {

// A shift whose error is under this (work pixels) is taken from the still
// parts; above it the object has to tell (an outline's middle is seldom
// better than a third of a pixel).
constexpr double kUsableError = 0.25;
// The largest camera shift looked for, work pixels.
constexpr int kReach = 12;

cv::Mat View(const Bitmap24& b) {
  return cv::Mat(b.Height(), b.Width(), CV_8UC3, const_cast<uint8_t*>(b.Data()), b.Stride());
}

// One photo's still parts as two edge profiles per side strip (the columns
// left and right of everything the object covers): how strong the
// horizontal edges are row by row (they tell the camera's height: a sweep's
// curve, a plate's rim) and the vertical ones column by column (a plate's
// ends, a table's edge). Edges, not brightness: a lens's fall-off stays with
// the frame while the scene moves.
struct TProfiles {
  std::vector<double> rows[2], columns[2];  // [left strip, right strip]
};

struct TStrips {
  cv::Range columns[2], rows;
};

TProfiles ProfilesOf(const Bitmap24& picture, const TStrips& strips) {
  cv::Mat grey, gx, gy;
  cv::cvtColor(View(picture), grey, cv::COLOR_BGR2GRAY);
  grey.convertTo(grey, CV_32F);
  cv::GaussianBlur(grey, grey, cv::Size(), 1.0);
  cv::Sobel(grey, gx, CV_32F, 1, 0, 3, 1.0 / 8);
  cv::Sobel(grey, gy, CV_32F, 0, 1, 3, 1.0 / 8);
  gx = cv::abs(gx), gy = cv::abs(gy);
  TProfiles p;
  for (int side = 0; side < 2; ++side) {
    const cv::Range cols = strips.columns[side];
    if (cols.size() <= 0) continue;
    cv::Mat byRow, byColumn;
    cv::reduce(gy(strips.rows, cols), byRow, 1, cv::REDUCE_SUM, CV_64F);
    cv::reduce(gx(strips.rows, cols), byColumn, 0, cv::REDUCE_SUM, CV_64F);
    // Smoothed over a sample or two (a peak of one sample would lock the shift
    // to whole samples), less what is broad: a soft shadow that moves with the
    // object counts for nothing beside a sharp edge that moves with the camera.
    cv::Mat broadRow, broadColumn;
    cv::GaussianBlur(byRow, broadRow, cv::Size(1, 0), 1, 8);
    cv::GaussianBlur(byColumn, broadColumn, cv::Size(0, 1), 8, 1);
    cv::GaussianBlur(byRow, byRow, cv::Size(1, 0), 1, 1.5);
    cv::GaussianBlur(byColumn, byColumn, cv::Size(0, 1), 1.5, 1);
    byRow -= broadRow, byColumn -= broadColumn;
    // Per column (or row) of the strip: how strong an edge is, whatever the strip's size.
    byRow /= cols.size(), byColumn /= strips.rows.size();
    p.rows[side].assign(byRow.begin<double>(), byRow.end<double>());
    p.columns[side].assign(byColumn.begin<double>(), byColumn.end<double>());
  }
  return p;
}

// `profile` read `shift` further on (linearly between its samples); 0 outside it.
double At(const std::vector<double>& profile, double t) {
  const int i = static_cast<int>(std::floor(t));
  if (i < 0 || i + 1 >= static_cast<int>(profile.size())) return 0;
  const double f = t - i;
  return profile[static_cast<size_t>(i)] * (1 - f) + profile[static_cast<size_t>(i) + 1] * f;
}

// The per-sample median of the profiles, each moved back by its shift.
std::vector<double> MedianProfile(const std::vector<const std::vector<double>*>& profiles, const std::vector<double>& shifts) {
  if (profiles.empty() || profiles.front()->empty()) return {};
  const size_t n = profiles.front()->size();
  std::vector<double> out(n), values(profiles.size());
  for (size_t t = 0; t < n; ++t) {
    for (size_t k = 0; k < profiles.size(); ++k) values[k] = At(*profiles[k], static_cast<double>(t) + shifts[k]);
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    out[t] = values[values.size() / 2];
  }
  return out;
}

// The correlation of `profile` read `d` further on (between its samples too)
// with the series' `median` (both about their means), over the part both cover.
double Correlation(const std::vector<double>& profile, const std::vector<double>& median, double d) {
  const int n = static_cast<int>(median.size());
  double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
  int m = 0;
  for (int t = kReach + 1; t < n - kReach - 1; ++t) {
    const double a = At(profile, t + d), b = median[static_cast<size_t>(t)];
    sa += a, sb += b, saa += a * a, sbb += b * b, sab += a * b, ++m;
  }
  if (m < 8) return 0;
  const double va = saa - sa * sa / m, vb = sbb - sb * sb / m;
  return va > 0 && vb > 0 ? (sab - sa * sb / m) / std::sqrt(va * vb) : 0;
}

// Whether a strip's profile has an edge to hold on to: its strongest at least
// a twentieth of a grey level a pixel over the whole strip (a sweep's soft
// curve has ten times that; a smooth backdrop without grain, nothing).
bool Structured(const std::vector<double>& median) {
  if (median.size() < static_cast<size_t>(4 * kReach)) return false;
  double strongest = 0;
  for (double v : median) strongest = std::max(strongest, std::abs(v));
  return strongest >= 0.05;
}

// How far the profile's content lies from the median's, to a fraction of a
// sample (a parabola through the best correlation and its neighbours), summed
// over the strips given; false without a clear peak.
bool ShiftAgainst(const std::vector<const std::vector<double>*>& profiles,
                  const std::vector<const std::vector<double>*>& medians, double& shift, double& peak) {
  std::vector<double> c(2 * kReach + 1, 0.0);
  int used = 0;
  for (size_t s = 0; s < profiles.size(); ++s) {
    if (!Structured(*medians[s])) continue;
    for (int d = -kReach; d <= kReach; ++d) c[static_cast<size_t>(d + kReach)] += Correlation(*profiles[s], *medians[s], double(d));
    ++used;
  }
  if (used == 0) return false;
  const auto best = std::max_element(c.begin() + 1, c.end() - 1);
  const size_t k = static_cast<size_t>(best - c.begin());
  const double a = c[k - 1], b = c[k], e = c[k + 1], curve = a - 2 * b + e;
  peak = b / used;
  if (peak < 0.5 || curve >= 0) return false;
  shift = static_cast<double>(k) - kReach + std::clamp(0.5 * (a - e) / curve, -0.5, 0.5);
  return true;
}

// Each photo's shift along rows (or columns) from the strips in `sides`,
// against the median of all, three times over as the median sharpens.
std::vector<double> Shifts(const std::vector<TProfiles>& all, bool rows, std::initializer_list<int> sides,
                           std::vector<char>& found) {
  const size_t n = all.size();
  std::vector<double> shifts(n, 0.0);
  for (int round = 0; round < 3; ++round) {
    std::vector<std::vector<double>> medians;
    for (int side : sides) {
      std::vector<const std::vector<double>*> profiles;
      for (const TProfiles& p : all) profiles.push_back(rows ? &p.rows[side] : &p.columns[side]);
      medians.push_back(MedianProfile(profiles, shifts));
    }
    std::vector<const std::vector<double>*> m;
    for (const auto& median : medians) m.push_back(&median);
    for (size_t i = 0; i < n; ++i) {
      std::vector<const std::vector<double>*> own;
      for (int side : sides) own.push_back(rows ? &all[i].rows[side] : &all[i].columns[side]);
      double peak = 0;
      found[i] = ShiftAgainst(own, m, shifts[i], peak);
    }
    // The series' own frame: the shifts about their median.
    const double middle = Median(shifts);
    for (double& s : shifts) s -= middle;
  }
  return shifts;
}

double RmsApart(const std::vector<double>& a, const std::vector<double>& b, const std::vector<char>& fa,
                const std::vector<char>& fb) {
  std::vector<double> d;
  for (size_t i = 0; i < a.size(); ++i)
    if (fa[i] && fb[i]) d.push_back(a[i] - b[i]);
  if (d.size() < 4) return 1e9;
  double mean = 0, sum = 0;
  for (double v : d) mean += v / static_cast<double>(d.size());
  for (double v : d) sum += (v - mean) * (v - mean);
  return std::sqrt(sum / static_cast<double>(d.size()));
}

}  // namespace

bool TStillCamera::UsableX() const { return stillShare > 0.05 && errorX <= kUsableError; }
bool TStillCamera::UsableY() const { return stillShare > 0.05 && errorY <= kUsableError; }

TStillCamera MeasureStillCamera(const std::vector<const Bitmap24*>& pictures, const std::vector<TMovingBox>& boxes,
                                const std::function<bool()>& cancelled) {
  TStillCamera camera;
  camera.shifts.resize(pictures.size());
  std::vector<size_t> taken;
  const int w = pictures.empty() || !pictures.front() ? 0 : pictures.front()->Width();
  const int h = pictures.empty() || !pictures.front() ? 0 : pictures.front()->Height();
  for (size_t i = 0; i < pictures.size(); ++i)
    if (pictures[i] && pictures[i]->Width() == w && pictures[i]->Height() == h && w >= 64 && h >= 64) taken.push_back(i);
  if (taken.size() < 4) return camera;  // too few to tell what stays still
  // The strips beside everything the object covers in any photo, off the frame's edge.
  const int margin = std::max(kReach + 2, w / 40);
  int left = w, right = 0;
  for (const TMovingBox& b : boxes) left = std::min(left, b.left), right = std::max(right, b.right);
  if (boxes.empty()) left = right = w / 2;
  TStrips strips;
  strips.rows = cv::Range(margin, h - margin);
  strips.columns[0] = cv::Range(margin, std::max(margin, left - margin));
  strips.columns[1] = cv::Range(std::min(w - margin, right + margin), w - margin);
  for (cv::Range& c : strips.columns)
    if (c.size() < 4 * kReach) c = cv::Range(0, 0);
  camera.stillShare = static_cast<double>(strips.columns[0].size() + strips.columns[1].size()) / w;
  if (camera.stillShare <= 0) return camera;
  std::vector<TProfiles> profiles(taken.size());
  ForEachOnThreads(taken.size(), std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4), [&](size_t k) {
    profiles[k] = ProfilesOf(*pictures[taken[k]], strips);
    return !(cancelled && cancelled());
  });
  if (cancelled && cancelled()) return camera;
  const size_t n = taken.size();
  std::vector<char> fx(n), fy(n), fx0(n), fx1(n), fy0(n), fy1(n);
  const std::vector<double> xs = Shifts(profiles, false, {0, 1}, fx);
  const std::vector<double> ys = Shifts(profiles, true, {0, 1}, fy);
  // Each side strip on its own: how far apart they tell the shifts is the error.
  const bool twoSides = strips.columns[0].size() > 0 && strips.columns[1].size() > 0;
  if (twoSides) {
    const std::vector<double> x0 = Shifts(profiles, false, {0}, fx0), x1 = Shifts(profiles, false, {1}, fx1);
    const std::vector<double> y0 = Shifts(profiles, true, {0}, fy0), y1 = Shifts(profiles, true, {1}, fy1);
    camera.errorX = RmsApart(x0, x1, fx0, fx1) / 2;
    camera.errorY = RmsApart(y0, y1, fy0, fy1) / 2;
  }
  for (size_t k = 0; k < n; ++k) {
    TCameraShift& s = camera.shifts[taken[k]];
    s.foundX = fx[k], s.foundY = fy[k];
    s.dx = xs[k], s.dy = ys[k];
  }
  return camera;
}

}  // namespace kav
