#include "editor/workarea/StillCamera.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "common/Median.h"
#include "common/Parallel.h"
#include "editor/workarea/TurningCamera.h"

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

// One photo's still parts as two edge profiles per strip (columns left or
// right of everything the object covers): how strong the
// horizontal edges are row by row (they tell the camera's height: a sweep's
// curve, a plate's rim) and the vertical ones column by column (a plate's
// ends, a table's edge). Edges, not brightness: a lens's fall-off stays with
// the frame while the scene moves.
struct TProfiles {
  std::vector<std::vector<double>> rows, columns;  // one each per strip
};

struct TStrips {
  std::vector<cv::Range> columns;  // an empty range: a strip there is none of
  cv::Range rows;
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
  p.rows.resize(strips.columns.size()), p.columns.resize(strips.columns.size());
  for (size_t side = 0; side < strips.columns.size(); ++side) {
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
std::vector<double> Shifts(const std::vector<TProfiles>& all, bool rows, const std::vector<size_t>& sides,
                           std::vector<char>& found) {
  const size_t n = all.size();
  std::vector<double> shifts(n, 0.0);
  for (int round = 0; round < 3; ++round) {
    std::vector<std::vector<double>> medians;
    for (size_t side : sides) {
      std::vector<const std::vector<double>*> profiles;
      for (const TProfiles& p : all) profiles.push_back(rows ? &p.rows[side] : &p.columns[side]);
      medians.push_back(MedianProfile(profiles, shifts));
    }
    std::vector<const std::vector<double>*> m;
    for (const auto& median : medians) m.push_back(&median);
    for (size_t i = 0; i < n; ++i) {
      std::vector<const std::vector<double>*> own;
      for (size_t side : sides) own.push_back(rows ? &all[i].rows[side] : &all[i].columns[side]);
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

// --- the still pixels, wherever they are ---------------------------------------
// A plate's rim turns in place and a backdrop's folds stay where they are,
// though both may lie inside everything the object covers: the pixels that
// change little over the turn, once the photos are laid on one another, are
// the still parts. Each photo is registered on them (a translation, to a
// fraction of a pixel, by Gauss-Newton on the series' median, robust to what
// passes in front of them).

// A photo's detail: grey, lightly smoothed against grain, less what is broad
// (a lens's fall-off stays with the frame while the scene moves).
cv::Mat Detail(const Bitmap24& picture) {
  cv::Mat grey, fine, broad;
  cv::cvtColor(View(picture), grey, cv::COLOR_BGR2GRAY);
  grey.convertTo(grey, CV_32F);
  cv::GaussianBlur(grey, fine, cv::Size(), 1.0);
  cv::GaussianBlur(grey, broad, cv::Size(), 8.0);
  return fine - broad;
}

// `detail` read at p + shift, for every p.
cv::Mat Shifted(const cv::Mat& detail, double dx, double dy) {
  const cv::Matx23d move(1, 0, dx, 0, 1, dy);
  cv::Mat out;
  cv::warpAffine(detail, out, move, detail.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
  return out;
}

// Per pixel, the median of the photos laid back by their shifts, and how far
// they typically are from it (their median absolute difference).
void MedianAndSpread(const std::vector<cv::Mat>& laid, cv::Mat& median, cv::Mat& spread) {
  const int rows = laid.front().rows, cols = laid.front().cols;
  median.create(rows, cols, CV_32F);
  spread.create(rows, cols, CV_32F);
  // The median of a pixel's values in place (the upper middle one, as Median
  // takes it): a copy of the stack for every pixel would cost more than the
  // ordering itself.
  const auto middle = [](std::vector<float>& v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  ForEachOnThreads(static_cast<size_t>(rows), MachineThreads(8), [&](size_t yy) {
    const int y = static_cast<int>(yy);
    std::vector<float> v(laid.size());
    for (int x = 0; x < cols; ++x) {
      for (size_t k = 0; k < laid.size(); ++k) v[k] = laid[k].at<float>(y, x);
      const float m = middle(v);
      for (float& e : v) e = std::abs(e - m);
      median.at<float>(y, x) = m;
      spread.at<float>(y, x) = middle(v);
    }
    return true;
  });
}

// The still pixels a photo is registered on: where, the reference's detail
// and its gradient there.
struct TStillPoint {
  float x, y, value, gx, gy;
};

// `detail` at (x, y), linearly between its pixels; false outside it.
bool Sample(const cv::Mat& detail, double x, double y, float& value) {
  const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  if (ix < 0 || iy < 0 || ix + 1 >= detail.cols || iy + 1 >= detail.rows) return false;
  const float fx = static_cast<float>(x - ix), fy = static_cast<float>(y - iy);
  const float* r0 = detail.ptr<float>(iy) + ix;
  const float* r1 = detail.ptr<float>(iy + 1) + ix;
  value = (r0[0] * (1 - fx) + r0[1] * fx) * (1 - fy) + (r1[0] * (1 - fx) + r1[1] * fx) * fy;
  return true;
}

// How far the photo's still content lies from the reference's (its shift),
// starting from `shift`, by Gauss-Newton with Tukey's weights (robust to what
// passes in front of the still parts in this photo). Each direction from the
// edges across it alone (steeper than 45 degrees to it): an edge along it says
// little of it, and a small error in the other direction would come out as a
// large one in this. False when too few points hold an edge across either
// direction; `spread` is how far grain alone moves each answer.
bool Register(const cv::Mat& detail, const std::vector<TStillPoint>& points, cv::Point2d& shift, cv::Point2d& spread) {
  if (points.size() < 100) return false;
  std::vector<float> residual(points.size());
  std::vector<char> inside(points.size());
  std::vector<float> sizes;
  for (int iteration = 0; iteration < 10; ++iteration) {
    sizes.clear();
    for (size_t k = 0; k < points.size(); ++k) {
      float v = 0;
      inside[k] = Sample(detail, points[k].x + shift.x, points[k].y + shift.y, v);
      residual[k] = v - points[k].value;
      if (inside[k]) sizes.push_back(std::abs(residual[k]));
    }
    if (sizes.size() < 100) return false;
    const double c = 4.685 * std::max(0.05, 1.4826 * static_cast<double>(Median(sizes, 0.0f)));
    double hxx = 0, hyy = 0, bx = 0, by = 0, rr = 0, ww = 0;
    int across[2] = {0, 0};
    for (size_t k = 0; k < points.size(); ++k) {
      const double r = residual[k];
      if (!inside[k] || std::abs(r) >= c) continue;
      const double t = 1 - (r / c) * (r / c), w = t * t, gx = points[k].gx, gy = points[k].gy;
      if (std::abs(gx) >= std::abs(gy)) hxx += w * gx * gx, bx += w * gx * r, ++across[0];
      if (std::abs(gy) >= std::abs(gx)) hyy += w * gy * gy, by += w * gy * r, ++across[1];
      rr += w * r * r, ww += w;
    }
    if (across[0] < 100 || across[1] < 100 || hxx <= 0 || hyy <= 0 || ww <= 0) return false;
    const double noise = rr / ww;
    spread = {std::sqrt(noise / hxx), std::sqrt(noise / hyy)};
    // The photo read at p + shift ≈ reference + gradient · e: it sits e further on than thought.
    const double ex = bx / hxx, ey = by / hyy;
    shift.x -= std::clamp(ex, -2.0, 2.0), shift.y -= std::clamp(ey, -2.0, 2.0);
    if (std::abs(shift.x) > kReach || std::abs(shift.y) > kReach) return false;
    if (std::abs(ex) < 0.002 && std::abs(ey) < 0.002) break;
  }
  return true;
}

struct TStillRegistration {
  std::vector<cv::Point2d> shifts, spreads;
  std::vector<char> found;
  std::vector<TStillPoint> points;  // the last round's still pixels
};

// Every photo registered on the still pixels, three rounds, the series'
// median sharpening as the photos come to lie on one another.
TStillRegistration RegisterAll(const std::vector<cv::Mat>& details, std::vector<cv::Point2d> start,
                               const std::function<bool()>& cancelled) {
  const size_t n = details.size();
  TStillRegistration result;
  result.shifts = std::move(start);
  result.spreads.assign(n, {1e9, 1e9});
  result.found.assign(n, 0);
  const int margin = kReach + 2;
  cv::Mat candidates;
  for (int round = 0; round < 3; ++round) {
    std::vector<cv::Mat> laid(n);
    for (size_t i = 0; i < n; ++i) laid[i] = Shifted(details[i], result.shifts[i].x, result.shifts[i].y);
    cv::Mat reference, spread;
    MedianAndSpread(laid, reference, spread);
    cv::Mat gx, gy, magnitude;
    cv::Sobel(reference, gx, CV_32F, 1, 0, 3, 1.0 / 8);
    cv::Sobel(reference, gy, CV_32F, 0, 1, 3, 1.0 / 8);
    cv::magnitude(gx, gy, magnitude);
    // Still: the photos agree there about as well as grain lets them (the
    // typical spread of the frame; at first, before they lie on one another,
    // within the camera's shake), and there is an edge to hold on to.
    std::vector<float> spreads(spread.begin<float>(), spread.end<float>());
    const float grain = std::max(0.5f, Median(spreads, 0.0f));  // no finer than a grey level tells
    // Only ever fewer: what comes to look still once the photos lie on one
    // another, and did not before, follows something else (the object's shadow).
    if (round == 0) candidates = cv::Mat(reference.size(), CV_8U, cv::Scalar(0));
    result.points.clear();
    for (int y = margin; y < reference.rows - margin; ++y)
      for (int x = margin; x < reference.cols - margin; ++x) {
        const bool still = spread.at<float>(y, x) <= (round == 0 ? 4.0f : 1.5f) * grain &&
                           magnitude.at<float>(y, x) >= 2.0f * grain;
        if (round == 0) candidates.at<uint8_t>(y, x) = still;
        if (still && candidates.at<uint8_t>(y, x))
          result.points.push_back({static_cast<float>(x), static_cast<float>(y), reference.at<float>(y, x), gx.at<float>(y, x),
                                   gy.at<float>(y, x)});
      }
    ForEachOnThreads(n, 4, [&](size_t i) {
      result.found[i] = Register(details[i], result.points, result.shifts[i], result.spreads[i]);
      return !(cancelled && cancelled());
    });
    if (cancelled && cancelled()) return result;
    // Nothing registered: the next rounds lay the photos as they lie now and
    // keep fewer points, so they would not register anything either.
    if (std::none_of(result.found.begin(), result.found.end(), [](char f) { return f != 0; })) return result;
    // The series' own frame: the shifts about their median.
    std::vector<double> xs, ys;
    for (const cv::Point2d& d : result.shifts) xs.push_back(d.x), ys.push_back(d.y);
    const double mx = Median(xs), my = Median(ys);
    for (cv::Point2d& d : result.shifts) d.x -= mx, d.y -= my;
  }
  return result;
}

// The still pixels' answer: the whole frame's shifts, and their error as half
// what the frame's left and right halves tell apart.
// `start`: the strips' answer, where they have one.
TStillCamera StillPixels(const std::vector<const Bitmap24*>& pictures, const std::vector<size_t>& taken,
                         const TStillCamera& start, const std::function<bool()>& cancelled) {
  TStillCamera camera;
  camera.shifts.resize(pictures.size());
  std::vector<cv::Mat> details(taken.size());
  ForEachOnThreads(taken.size(), 4, [&](size_t k) {
    details[k] = Detail(*pictures[taken[k]]);
    return !(cancelled && cancelled());
  });
  if (cancelled && cancelled()) return camera;
  std::vector<cv::Point2d> from;
  for (size_t k : taken) {
    const TCameraShift& s = start.shifts[k];
    from.push_back({s.foundX ? s.dx : 0.0, s.foundY ? s.dy : 0.0});
  }
  const TStillRegistration all = RegisterAll(details, from, cancelled);
  if (cancelled && cancelled()) return camera;
  // The left and right halves of the still pixels on their own, from the whole's answer.
  const float middle = static_cast<float>(details.front().cols) / 2;
  std::vector<TStillPoint> halves[2];
  for (const TStillPoint& p : all.points) halves[p.x < middle ? 0 : 1].push_back(p);
  const size_t n = taken.size();
  std::vector<double> xs[2], ys[2];
  std::vector<char> found[2];
  for (int side = 0; side < 2; ++side) {
    xs[side].resize(n), ys[side].resize(n), found[side].resize(n);
    ForEachOnThreads(n, 4, [&](size_t k) {
      cv::Point2d shift = all.shifts[k], spread;
      found[side][k] = all.found[k] && Register(details[k], halves[side], shift, spread);
      xs[side][k] = shift.x, ys[side][k] = shift.y;
      return true;
    });
  }
  // Never less than grain alone leaves (the halves may agree on too little edge).
  std::vector<double> grainX, grainY;
  for (size_t k = 0; k < n; ++k)
    if (all.found[k]) grainX.push_back(all.spreads[k].x), grainY.push_back(all.spreads[k].y);
  camera.errorX = std::max(RmsApart(xs[0], xs[1], found[0], found[1]) / 2, 3 * Median(grainX, 1e9));
  camera.errorY = std::max(RmsApart(ys[0], ys[1], found[0], found[1]) / 2, 3 * Median(grainY, 1e9));
  camera.stillShare = 1;  // wherever the still pixels are
  for (size_t k = 0; k < taken.size(); ++k) {
    TCameraShift& s = camera.shifts[taken[k]];
    s.foundX = s.foundY = all.found[k];
    s.dx = all.shifts[k].x, s.dy = all.shifts[k].y;
  }
  return camera;
}

}  // namespace

TCameraPath PathAlong(const std::vector<TCameraShift>& shifts, bool horizontal) {
  TCameraPath path;
  for (const TCameraShift& c : shifts) {
    path.shifts.push_back(horizontal ? c.dx : c.dy);
    path.told.push_back(horizontal ? c.foundX : c.foundY);
  }
  return path;
}

bool TStillCamera::UsableX() const { return stillShare > 0.05 && errorX <= kUsableError; }
bool TStillCamera::UsableY() const { return stillShare > 0.05 && errorY <= kUsableError; }

namespace {

// The strips' answer.
TStillCamera StillStrips(const std::vector<const Bitmap24*>& pictures, const std::vector<TMovingBox>& boxes,
                         const std::vector<size_t>& taken, const std::function<bool()>& cancelled) {
  TStillCamera camera;
  camera.shifts.resize(pictures.size());
  const int w = taken.empty() ? 0 : pictures[taken.front()]->Width(), h = taken.empty() ? 0 : pictures[taken.front()]->Height();
  if (taken.size() < 4) return camera;  // too few to tell what stays still
  // The strips beside everything the object covers in any photo, off the frame's edge.
  const int margin = std::max(kReach + 2, w / 40);
  int left = w, right = 0;
  for (const TMovingBox& b : boxes) left = std::min(left, b.left), right = std::max(right, b.right);
  if (boxes.empty()) left = right = w / 2;
  TStrips strips;
  strips.rows = cv::Range(margin, h - margin);
  strips.columns = {cv::Range(margin, std::max(margin, left - margin)),
                    cv::Range(std::min(w - margin, right + margin), w - margin)};
  for (cv::Range& c : strips.columns)
    if (c.size() < 4 * kReach) c = cv::Range(0, 0);
  camera.stillShare = static_cast<double>(strips.columns[0].size() + strips.columns[1].size()) / w;
  if (camera.stillShare <= 0) return camera;
  // How far the answer can be trusted: what the two strips tell apart, or with
  // one strip (an object orbiting wide covers the other side), its inner and
  // outer halves.
  const bool twoSides = strips.columns[0].size() > 0 && strips.columns[1].size() > 0;
  const cv::Range one = strips.columns[0].size() > 0 ? strips.columns[0] : strips.columns[1];
  if (!twoSides && one.size() >= 4 * kReach) {
    const int half = (one.start + one.end) / 2;
    strips.columns.push_back(cv::Range(one.start, half)), strips.columns.push_back(cv::Range(half, one.end));
  }
  const std::vector<size_t> apart[2] = {{twoSides ? 0u : 2u}, {twoSides ? 1u : 3u}};
  std::vector<TProfiles> profiles(taken.size());
  ForEachOnThreads(taken.size(), MachineThreads(4), [&](size_t k) {
    profiles[k] = ProfilesOf(*pictures[taken[k]], strips);
    return !(cancelled && cancelled());
  });
  if (cancelled && cancelled()) return camera;
  const size_t n = taken.size();
  std::vector<char> fx(n), fy(n), fx0(n), fx1(n), fy0(n), fy1(n);
  const std::vector<double> xs = Shifts(profiles, false, {0, 1}, fx);
  const std::vector<double> ys = Shifts(profiles, true, {0, 1}, fy);
  if (strips.columns.size() > 2 || twoSides) {
    const std::vector<double> x0 = Shifts(profiles, false, apart[0], fx0), x1 = Shifts(profiles, false, apart[1], fx1);
    const std::vector<double> y0 = Shifts(profiles, true, apart[0], fy0), y1 = Shifts(profiles, true, apart[1], fy1);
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

// Whether the shifts along one direction circle the table once a turn, far
// beyond what the shake's own share of such a circling can be: a camera on a
// stand drifts and shakes, it does not do that. What does is a product a
// little off the table's centre whose outline, passing by, looked still: those
// shifts are its orbit, not the camera's.
bool Circling(const TStillCamera& camera, bool horizontal) {
  const TCameraPath path = PathAlong(camera.shifts, horizontal);
  double shake = 0;
  const std::vector<double> without = WithoutCircling(path.shifts, &shake, &path.told);
  double sum = 0;
  int count = 0;
  for (size_t k = 0; k < path.shifts.size(); ++k)
    if (path.told[k]) sum += std::pow(path.shifts[k] - without[k], 2), ++count;
  const double circle = count > 0 ? std::sqrt(sum / count) : 0;
  return circle > std::max(0.7, 4 * shake);
}

}  // namespace

TStillCamera MeasureStillCamera(const std::vector<const Bitmap24*>& pictures, const std::vector<TMovingBox>& boxes,
                                const std::function<bool()>& cancelled) {
  std::vector<size_t> taken;
  const int w = pictures.empty() || !pictures.front() ? 0 : pictures.front()->Width();
  const int h = pictures.empty() || !pictures.front() ? 0 : pictures.front()->Height();
  for (size_t i = 0; i < pictures.size(); ++i)
    if (pictures[i] && pictures[i]->Width() == w && pictures[i]->Height() == h && w >= 64 && h >= 64) taken.push_back(i);
  TStillCamera strips = StillStrips(pictures, boxes, taken, cancelled);
  if (taken.size() < 4 || (cancelled && cancelled())) return strips;
  // Each direction from whichever tells it better: the strips beside the
  // object, or the still pixels wherever they are.
  const TStillCamera pixels = StillPixels(pictures, taken, strips, cancelled);
  TStillCamera best = strips;
  best.stillShare = std::max(strips.stillShare, pixels.UsableX() || pixels.UsableY() ? pixels.stillShare : 0.0);
  const bool pixelsX = pixels.errorX < strips.errorX, pixelsY = pixels.errorY < strips.errorY;
  for (size_t i = 0; i < best.shifts.size(); ++i) {
    if (pixelsX) best.shifts[i].foundX = pixels.shifts[i].foundX, best.shifts[i].dx = pixels.shifts[i].dx;
    if (pixelsY) best.shifts[i].foundY = pixels.shifts[i].foundY, best.shifts[i].dy = pixels.shifts[i].dy;
  }
  if (pixelsX) best.errorX = pixels.errorX;
  if (pixelsY) best.errorY = pixels.errorY;
  if (Circling(best, true)) best.errorX = 1e9;
  if (Circling(best, false)) best.errorY = 1e9;
  return best;
}

}  // namespace kav
