#include "editor/workarea/TurningCamera.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <numeric>

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include "common/Parallel.h"
#include "editor/workarea/BackdropModel.h"

namespace kav {

namespace {

// A shift whose error is under this (work pixels) may be taken from the turn:
// on a bare backdrop there is nothing better, and about half a pixel is
// already well under what a hand-held or drifting camera leaves.
constexpr double kUsableError = 0.45;
// Photos a point is followed through from the one it was found in: enough of
// the turn to tell its depth, short enough that it stays in view.
constexpr int kFollowed = 6;
constexpr int kCorners = 160;  // points looked for in each photo
constexpr int kLeastSeen = 6;  // points a photo's shift is told by, at least
// A point followed to the next photo and back must land this near where it started (px).
constexpr float kThereAndBack = 0.25f;

// The half width of the window a point is followed by (px).
constexpr int kWindow = 7;

// Pyramid levels a point is followed through: a side near the camera sweeps
// some tens of pixels from one photo to the next.
constexpr int kLevels = 4;
constexpr int kCornerBlock = 5;  // px, the corner measure's window

struct TPhotoView {
  cv::Mat grey;
  std::vector<cv::Mat> pyramid;  // of `grey`, made once for every pair the photo is in
  cv::Mat object;  // what stands out from the backdrop
  cv::Mat inside;  // well inside it: a point's whole window is on the object
};

TPhotoView ViewOf(const Bitmap24& b, const Bitmap8* standsOut) {
  TPhotoView view;
  const cv::Mat picture(b.Height(), b.Width(), CV_8UC3, const_cast<uint8_t*>(b.Data()), b.Stride());
  cv::cvtColor(picture, view.grey, cv::COLOR_BGR2GRAY);
  cv::buildOpticalFlowPyramid(view.grey, view.pyramid, cv::Size(2 * kWindow + 1, 2 * kWindow + 1), kLevels);
  // A window that takes in the still backdrop beside the outline is held back
  // by it, the more so the faster that side turns: such points would tell a
  // turn that is not there.
  cv::Mat& object = view.object;
  if (standsOut && standsOut->Width() == b.Width() && standsOut->Height() == b.Height()) {
    object = cv::Mat(b.Height(), b.Width(), CV_8U, const_cast<uint8_t*>(standsOut->Data()));
  } else {
    TBackdropModel backdrop;
    if (!backdrop.Fit(picture)) return view;
    const cv::Mat distance = backdrop.DistanceMap(picture);
    object = distance >= backdrop.Threshold(distance);
  }
  cv::erode(object, view.inside, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * kWindow + 3, 2 * kWindow + 3)));
  return view;
}

struct TTrack {
  int start = 0;                 // the photo it was found in
  std::vector<cv::Point2f> at;   // where it is in photos start, start + 1, … round the turn
};

// Points found on the object in photo `start` and followed on round the turn
// while they can be followed there and back.
std::vector<TTrack> TracksFrom(const std::vector<TPhotoView>& views, int start, const cv::Rect& region) {
  const int n = static_cast<int>(views.size());
  const TPhotoView& first = views[static_cast<size_t>(start)];
  if (first.inside.empty()) return {};
  cv::Mat mask = cv::Mat::zeros(first.grey.size(), CV_8U);
  first.inside(region).copyTo(mask(region));
  std::vector<cv::Point2f> from;
  cv::goodFeaturesToTrack(first.grey, from, kCorners, 0.01, 4, mask, kCornerBlock);
  // Grain makes corners of its own, on a plain glaze as on the backdrop; there
  // a point follows the shading, which stays with the light, not the turn. A
  // corner no stronger than the backdrop's grain reaches is none.
  cv::Mat strength;
  cv::cornerMinEigenVal(first.grey, strength, kCornerBlock);
  std::vector<float> backdrop;
  for (int y = 0; y < strength.rows; y += 2)
    for (int x = 0; x < strength.cols; x += 2)
      if (!first.object.at<uchar>(y, x)) backdrop.push_back(strength.at<float>(y, x));
  if (backdrop.size() >= 1000) {
    const auto at = backdrop.begin() + static_cast<std::ptrdiff_t>(backdrop.size() * 999 / 1000);
    std::nth_element(backdrop.begin(), at, backdrop.end());
    std::erase_if(from, [&](const cv::Point2f& p) { return strength.at<float>(cvRound(p.y), cvRound(p.x)) <= *at; });
  }
  std::vector<TTrack> tracks(from.size());
  std::vector<size_t> alive(from.size());
  for (size_t i = 0; i < from.size(); ++i) tracks[i].start = start, tracks[i].at.push_back(from[i]), alive[i] = i;
  const cv::TermCriteria until(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 30, 0.005);
  const cv::Rect2f inside(2, 2, static_cast<float>(mask.cols - 4), static_cast<float>(mask.rows - 4));
  for (int step = 1; step < std::min(kFollowed, n) && !alive.empty(); ++step) {
    const std::vector<cv::Mat>& a = views[static_cast<size_t>((start + step - 1) % n)].pyramid;
    const TPhotoView& next = views[static_cast<size_t>((start + step) % n)];
    const std::vector<cv::Mat>& b = next.pyramid;
    if (next.inside.empty()) break;
    std::vector<cv::Point2f> to, back;
    std::vector<uchar> ok, okBack;
    std::vector<float> error;
    const cv::Size window(2 * kWindow + 1, 2 * kWindow + 1);
    cv::calcOpticalFlowPyrLK(a, b, from, to, ok, error, window, kLevels, until);
    cv::calcOpticalFlowPyrLK(b, a, to, back, okBack, error, window, kLevels, until);
    std::vector<size_t> still;
    std::vector<cv::Point2f> onward;
    for (size_t j = 0; j < alive.size(); ++j) {
      if (!ok[j] || !okBack[j] || cv::norm(back[j] - from[j]) > kThereAndBack || !inside.contains(to[j])) continue;
      if (!next.inside.at<uchar>(cvRound(to[j].y), cvRound(to[j].x))) continue;
      tracks[alive[j]].at.push_back(to[j]);
      still.push_back(alive[j]);
      onward.push_back(to[j]);
    }
    alive = std::move(still);
    from = std::move(onward);
  }
  // Three photos at least: two tell a point's depth only with the camera's shift.
  std::erase_if(tracks, [](const TTrack& t) { return t.at.size() < 3; });
  return tracks;
}

// The turn seen by the camera. The camera is at distance 1 from the axis
// along its line of sight, looking down by `elevation`; each photo's picture
// is shifted by (shiftX, shiftY).
struct TTurnModel {
  double focal = 0, elevation = 0, across = 0;  // px; radians; the axis beside the line of sight
  double turn = 1;                              // which way the table turns
  std::vector<double> shiftX, shiftY;
  std::vector<cv::Vec3d> points;                // on the object as it stands in the first photo
};

constexpr int kGlobals = 3;  // focal, elevation, across
int ShiftIndex(int photo, bool vertical) { return kGlobals + 2 * photo + (vertical ? 1 : 0); }

struct TProjection {
  double u = 0, v = 0;
  double gu[kGlobals] = {}, gv[kGlobals] = {};  // by the camera's globals
  double pu[3] = {}, pv[3] = {};                 // by the point
};

TProjection Project(const TTurnModel& m, const cv::Vec3d& p, int photo, int n, cv::Point2d centre) {
  const double theta = m.turn * 2 * std::numbers::pi * photo / n;
  const double c = std::cos(theta), s = std::sin(theta), ce = std::cos(m.elevation), se = std::sin(m.elevation);
  const double xk = p[0] * c + p[2] * s, yk = p[1], zk = -p[0] * s + p[2] * c;
  const double xc = xk + m.across, yc = -yk * ce - zk * se, zc = -yk * se + zk * ce + 1;
  const double q = 1 / zc, f = m.focal;
  TProjection r;
  r.u = centre.x + m.shiftX[static_cast<size_t>(photo)] + f * xc * q;
  r.v = centre.y + m.shiftY[static_cast<size_t>(photo)] + f * yc * q;
  r.gu[0] = xc * q, r.gv[0] = yc * q;
  // d zc / d elevation = yc, d yc / d elevation = −(zc − 1)
  r.gu[1] = -f * xc * q * q * yc, r.gv[1] = f * q * (-(zc - 1) - yc * yc * q);
  r.gu[2] = f * q, r.gv[2] = 0;
  const double dxc[3] = {c, 0, s}, dyc[3] = {s * se, -ce, -se * c}, dzc[3] = {-s * ce, -se, ce * c};
  for (int i = 0; i < 3; ++i) {
    r.pu[i] = f * (q * dxc[i] - xc * q * q * dzc[i]);
    r.pv[i] = f * (q * dyc[i] - yc * q * q * dzc[i]);
  }
  return r;
}

struct TFit {
  const std::vector<TTrack>* tracks = nullptr;
  const std::vector<double>* heights = nullptr;  // each photo's vertical shift, where it is known already
  double heightsError = 0;                       // how far off each of those may be (0: exactly so)
  std::vector<size_t> taken;  // which tracks count
  int n = 0;
  cv::Point2d centre;
};

// Observations past this many spreads weigh less (Huber's).
constexpr double kHuber = 2.5;

// The robust weight of an observation `distance` px off at the fit's `spread`.
double Weight(double distance, double spread) {
  const double k = kHuber * spread;
  return distance <= k ? 1.0 : k / distance;
}

// Every sighting of every taken track: off(track, how far the model puts it from where it was seen, px).
template <class F>
void ForEachSighting(const TFit& fit, const TTurnModel& m, F&& off) {
  for (const size_t t : fit.taken) {
    const TTrack& track = (*fit.tracks)[t];
    for (size_t j = 0; j < track.at.size(); ++j) {
      const TProjection r = Project(m, m.points[t], (track.start + static_cast<int>(j)) % fit.n, fit.n, fit.centre);
      off(t, std::hypot(r.u - track.at[j].x, r.v - track.at[j].y));
    }
  }
}

// The weighted squared error of the model over the taken tracks.
double Cost(const TFit& fit, const TTurnModel& m, double spread) {
  const double k = kHuber * spread;
  double cost = 0;
  ForEachSighting(fit, m, [&](size_t, double d) { cost += d <= k ? d * d : 2 * k * d - k * k; });
  return cost;
}

// The spread of a residual (px).
double Spread(const TFit& fit, const TTurnModel& m) {
  std::vector<double> d;
  ForEachSighting(fit, m, [&](size_t, double off) { d.push_back(off); });
  if (d.empty()) return 1;
  // A 2-D residual's median is 1.18 of one axis's spread.
  std::nth_element(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(d.size() / 2), d.end());
  return std::max(0.01, d[d.size() / 2] / 1.18);
}

// One damped Gauss–Newton step for every parameter at once, the points taken
// out by their Schur complement (each point's block is 3 × 3). False when the
// system cannot be solved.
bool Step(const TFit& fit, const TTurnModel& m, double spread, double damping, TTurnModel& next) {
  const int cams = kGlobals + 2 * fit.n;
  cv::Mat u = cv::Mat::zeros(cams, cams, CV_64F), g = cv::Mat::zeros(cams, 1, CV_64F);
  struct TPointSystem {
    cv::Matx33d inverse;
    cv::Vec3d gradient;
    std::vector<int> rows;
    std::vector<cv::Vec3d> cross;  // rows × 3
  };
  std::vector<TPointSystem> systems(fit.taken.size());
  for (size_t ti = 0; ti < fit.taken.size(); ++ti) {
    const TTrack& track = (*fit.tracks)[fit.taken[ti]];
    const cv::Vec3d& p = m.points[fit.taken[ti]];
    TPointSystem& ps = systems[ti];
    cv::Matx33d v = cv::Matx33d::zeros();
    ps.gradient = {0, 0, 0};
    ps.rows.reserve(kGlobals + 2 * track.at.size());
    for (int a = 0; a < kGlobals; ++a) ps.rows.push_back(a);
    ps.cross.assign(kGlobals, cv::Vec3d(0, 0, 0));
    for (size_t j = 0; j < track.at.size(); ++j) {
      const int photo = (track.start + static_cast<int>(j)) % fit.n;
      const TProjection r = Project(m, p, photo, fit.n, fit.centre);
      const double eu = r.u - track.at[j].x, ev = r.v - track.at[j].y;
      const double w = Weight(std::hypot(eu, ev), spread);
      const int cu = ShiftIndex(photo, false), cv_ = ShiftIndex(photo, true);
      // The camera's rows: the globals and this photo's two shifts.
      for (int a = 0; a < kGlobals; ++a) {
        for (int b = 0; b < kGlobals; ++b) u.at<double>(a, b) += w * (r.gu[a] * r.gu[b] + r.gv[a] * r.gv[b]);
        u.at<double>(a, cu) += w * r.gu[a], u.at<double>(cu, a) += w * r.gu[a];
        u.at<double>(a, cv_) += w * r.gv[a], u.at<double>(cv_, a) += w * r.gv[a];
        g.at<double>(a) += w * (r.gu[a] * eu + r.gv[a] * ev);
      }
      u.at<double>(cu, cu) += w, u.at<double>(cv_, cv_) += w;
      g.at<double>(cu) += w * eu, g.at<double>(cv_) += w * ev;
      for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) v(a, b) += w * (r.pu[a] * r.pu[b] + r.pv[a] * r.pv[b]);
        ps.gradient[a] += w * (r.pu[a] * eu + r.pv[a] * ev);
        for (int k = 0; k < kGlobals; ++k) ps.cross[static_cast<size_t>(k)][a] += w * (r.gu[k] * r.pu[a] + r.gv[k] * r.pv[a]);
      }
      ps.rows.push_back(cu), ps.rows.push_back(cv_);
      ps.cross.push_back(w * cv::Vec3d(r.pu[0], r.pu[1], r.pu[2]));
      ps.cross.push_back(w * cv::Vec3d(r.pv[0], r.pv[1], r.pv[2]));
    }
    for (int a = 0; a < 3; ++a) v(a, a) *= 1 + damping;
    bool invertible = false;
    ps.inverse = v.inv(cv::DECOMP_CHOLESKY, &invertible);
    if (!invertible) ps.inverse = cv::Matx33d::zeros();
  }
  // The vertical shifts told already hold the fit as far as they are sure: a
  // told height weighs as many sightings as its error is smaller than theirs.
  // The points then tell the heights where they can, and the heights what
  // the points cannot: a camera circling the table once a turn, which only
  // they tell from an object off the table's centre.
  constexpr double kHold = 1e3, kTold = 1e6;
  const bool exact = fit.heights && fit.heightsError <= 0;
  if (fit.heights) {
    const double held = exact ? kTold : std::min(kTold, std::pow(spread / fit.heightsError, 2));
    for (int k = 0; k < fit.n; ++k) {
      const int row = ShiftIndex(k, true);
      u.at<double>(row, row) += held;
      g.at<double>(row) += held * (m.shiftY[static_cast<size_t>(k)] - (*fit.heights)[static_cast<size_t>(k)]);
    }
  }
  // The mean shift is the axis's place, not the camera's: held at zero.
  for (int vertical = 0; vertical < (exact ? 1 : 2); ++vertical) {
    double sum = 0;
    for (int k = 0; k < fit.n; ++k) sum += vertical ? m.shiftY[static_cast<size_t>(k)] : m.shiftX[static_cast<size_t>(k)];
    for (int a = 0; a < fit.n; ++a) {
      g.at<double>(ShiftIndex(a, vertical)) += kHold * sum;
      for (int b = 0; b < fit.n; ++b) u.at<double>(ShiftIndex(a, vertical), ShiftIndex(b, vertical)) += kHold;
    }
  }
  for (int a = 0; a < cams; ++a) u.at<double>(a, a) *= 1 + damping;
  cv::Mat reduced = u.clone(), rhs = -g;
  for (const TPointSystem& ps : systems) {
    const size_t rows = ps.rows.size();
    std::vector<cv::Vec3d> wv(rows);
    for (size_t a = 0; a < rows; ++a) wv[a] = ps.inverse * ps.cross[a];  // (W V⁻¹) row a, V symmetric
    // Repeated rows (a photo seen twice) add up as they should.
    for (size_t a = 0; a < rows; ++a) {
      rhs.at<double>(ps.rows[a]) += wv[a].dot(ps.gradient);
      for (size_t b = 0; b < rows; ++b) reduced.at<double>(ps.rows[a], ps.rows[b]) -= wv[a].dot(ps.cross[b]);
    }
  }
  cv::Mat delta;
  if (!cv::solve(reduced, rhs, delta, cv::DECOMP_CHOLESKY) && !cv::solve(reduced, rhs, delta, cv::DECOMP_SVD)) return false;
  next = m;
  next.focal += delta.at<double>(0), next.elevation += delta.at<double>(1), next.across += delta.at<double>(2);
  for (int k = 0; k < fit.n; ++k) {
    next.shiftX[static_cast<size_t>(k)] += delta.at<double>(ShiftIndex(k, false));
    next.shiftY[static_cast<size_t>(k)] += delta.at<double>(ShiftIndex(k, true));
  }
  for (size_t ti = 0; ti < fit.taken.size(); ++ti) {
    const TPointSystem& ps = systems[ti];
    cv::Vec3d b = -ps.gradient;
    for (size_t a = 0; a < ps.rows.size(); ++a) b -= ps.cross[a] * delta.at<double>(ps.rows[a]);
    next.points[fit.taken[ti]] += ps.inverse * b;
  }
  return std::isfinite(next.focal) && std::isfinite(next.elevation);
}

constexpr double kSettled = 0.002;  // px

// Levenberg–Marquardt from `m`, at most `rounds` steps; the robust spread is
// taken afresh as the fit settles. Returns the final cost.
double Settle(const TFit& fit, TTurnModel& m, int rounds, const std::function<bool()>& cancelled) {
  double damping = 1e-3, spread = Spread(fit, m), cost = Cost(fit, m, spread);
  for (int round = 0; round < rounds; ++round) {
    if (cancelled && cancelled()) break;
    TTurnModel next;
    bool better = false;
    for (int attempt = 0; attempt < 8 && !better; ++attempt) {
      if (Step(fit, m, spread, damping, next)) {
        const double c = Cost(fit, next, spread);
        if (c < cost) {
          better = true;
          // Settled once no photo's shift moves by more than a few thousandths of a pixel.
          double moved = 0;
          for (size_t k = 0; k < m.shiftX.size(); ++k)
            moved = std::max({moved, std::abs(next.shiftX[k] - m.shiftX[k]), std::abs(next.shiftY[k] - m.shiftY[k])});
          const double gain = (cost - c) / cost;
          m = std::move(next);
          cost = c;
          damping = std::max(1e-7, damping / 3);
          if (gain < 1e-5 || moved < kSettled) round = rounds;
          break;
        }
      }
      damping *= 4;
    }
    if (!better) break;
    if (round % 4 == 3) {
      spread = Spread(fit, m);
      cost = Cost(fit, m, spread);
    }
  }
  return cost;
}

// Each point where its first sighting puts it at the axis's depth.
void PlacePoints(const TFit& fit, TTurnModel& m) {
  m.points.assign(fit.tracks->size(), cv::Vec3d(0, 0, 0));
  const double ce = std::cos(m.elevation), se = std::sin(m.elevation);
  for (size_t t = 0; t < fit.tracks->size(); ++t) {
    const TTrack& track = (*fit.tracks)[t];
    const double xc = (track.at[0].x - fit.centre.x - m.shiftX[static_cast<size_t>(track.start)]) / m.focal;
    const double yc = (track.at[0].y - fit.centre.y - m.shiftY[static_cast<size_t>(track.start)]) / m.focal;
    const double xk = xc - m.across, yk = -yc * ce, zk = -yc * se;
    const double theta = m.turn * 2 * std::numbers::pi * track.start / fit.n;
    const double c = std::cos(theta), s = std::sin(theta);
    m.points[t] = {xk * c - zk * s, yk, xk * s + zk * c};
  }
}

TTurnModel Start(const TFit& fit, double turn, double elevation, cv::Size size) {
  TTurnModel m;
  m.focal = 1.2 * size.width;  // a normal lens: about 45° across
  m.elevation = elevation;
  m.turn = turn;
  m.shiftX.assign(static_cast<size_t>(fit.n), 0.0);
  m.shiftY = fit.heights ? *fit.heights : std::vector<double>(static_cast<size_t>(fit.n), 0.0);
  PlacePoints(fit, m);
  return m;
}

// The fitted turn over the tracks `fit` takes, from which way the table turns
// (whichever fits better when `turn` is 0).
TTurnModel FitTurnModel(const TFit& fit, cv::Size size, const std::function<bool()>& cancelled, double turn = 0,
                        const TTurnModel* from = nullptr) {
  if (from) {
    TTurnModel m = *from;
    Settle(fit, m, 60, cancelled);
    return m;
  }
  // Either way, from a camera looking down a little, more and much more, a
  // few steps each (the fit has other hollows to settle in); the one that
  // leaves the sightings closest on to the end. Closest by their spread, not
  // by a cost each weighs at its own spread.
  TTurnModel best;
  double bestSpread = 1e300;
  for (const double way : {1.0, -1.0}) {
    if (turn != 0 && way != turn) continue;
    for (const double elevation : {0.1, 0.25, 0.4}) {
      TTurnModel m = Start(fit, way, elevation, size);
      Settle(fit, m, 6, cancelled);
      const double spread = Spread(fit, m);
      if (spread < bestSpread) bestSpread = spread, best = std::move(m);
    }
  }
  Settle(fit, best, 60, cancelled);
  return best;
}

// The tracks whose residuals stay within a few spreads of the fit.
std::vector<size_t> Consistent(const TFit& fit, const TTurnModel& m) {
  const double spread = Spread(fit, m);
  std::vector<double> sum(fit.tracks->size(), 0.0);
  ForEachSighting(fit, m, [&](size_t t, double d) { sum[t] += d * d; });
  std::vector<size_t> kept;
  for (const size_t t : fit.taken)
    if (std::sqrt(sum[t] / (*fit.tracks)[t].at.size()) < 3 * spread) kept.push_back(t);
  return kept;
}

// How many points the fit sees in each photo.
std::vector<int> SeenIn(const TFit& fit) {
  std::vector<int> seen(static_cast<size_t>(fit.n), 0);
  for (const size_t t : fit.taken) {
    const TTrack& track = (*fit.tracks)[t];
    for (size_t j = 0; j < track.at.size(); ++j) ++seen[static_cast<size_t>((track.start + static_cast<int>(j)) % fit.n)];
  }
  return seen;
}

// How far apart two paths are over the photos `use` keeps, once each stands
// about its own mean (where the axis stands is no part of the camera's path).
double RmsApart(const std::vector<double>& a, const std::vector<double>& b, const std::vector<char>& use) {
  double mean = 0, sum = 0;
  int count = 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (use[i]) mean += a[i] - b[i], ++count;
  if (count == 0) return 1e9;
  mean /= count;
  for (size_t i = 0; i < a.size(); ++i)
    if (use[i]) sum += std::pow(a[i] - b[i] - mean, 2);
  return std::sqrt(sum / count);
}

}  // namespace

// A camera on its stand drifts and shakes; it does not circle the table once
// a turn in step with it. A once-a-turn circling is also the one thing the fit
// tells weakly (only by the points' rise and fall as they come near, a tenth
// of their sway from a low camera), so what the fit leaves of one is taken
// out of the path; the drift across the turn stays. The shake's own share of
// a once-a-turn term goes with it: `error` is what that leaves per photo.
std::vector<double> WithoutCircling(std::vector<double> path, double* error, const std::vector<char>* use) {
  const int n = static_cast<int>(path.size());
  const auto used = [&](int k) { return !use || (*use)[static_cast<size_t>(k)]; };
  int m = 0;
  for (int k = 0; k < n; ++k) m += used(k);
  if (n < 8 || m < 8) return path;
  cv::Mat all(n, 4, CV_64F), a(m, 4, CV_64F), b(m, 1, CV_64F), x;
  for (int k = 0, r = 0; k < n; ++k) {
    const double theta = 2 * std::numbers::pi * k / n;
    double* row = all.ptr<double>(k);
    row[0] = std::cos(theta), row[1] = std::sin(theta), row[2] = 1, row[3] = static_cast<double>(k) / (n - 1) - 0.5;
    if (!used(k)) continue;
    all.row(k).copyTo(a.row(r));
    b.at<double>(r++) = path[static_cast<size_t>(k)];
  }
  if (!cv::solve(a, b, x, cv::DECOMP_SVD)) return path;
  if (error) {
    // The shake's spread about the drift, and how much of it the circling's
    // two terms take up (the drift leans on them: both rise across the turn).
    const cv::Mat rest = a * x - b;
    const double shake = std::sqrt(rest.dot(rest) / std::max(1, m - 4));
    const cv::Mat spread = (a.t() * a).inv(cv::DECOMP_SVD);
    double sum = 0;
    for (int k = 0; k < m; ++k) {
      const double c = a.at<double>(k, 0), s = a.at<double>(k, 1);
      sum += c * c * spread.at<double>(0, 0) + 2 * c * s * spread.at<double>(0, 1) + s * s * spread.at<double>(1, 1);
    }
    *error = shake * std::sqrt(sum / m);
  }
  for (int k = 0; k < n; ++k)
    path[static_cast<size_t>(k)] -= x.at<double>(0) * all.at<double>(k, 0) + x.at<double>(1) * all.at<double>(k, 1);
  return path;
}

bool TTurningCamera::UsableX() const { return errorX <= kUsableError; }
bool TTurningCamera::UsableY() const { return errorY <= kUsableError; }

TTurningCamera MeasureTurningCamera(const std::vector<const Bitmap24*>& pictures, const std::vector<TMovingBox>& boxes,
                                    const std::vector<double>& heights, double heightsError,
                                    const std::vector<Bitmap8>& standsOut, const std::function<bool()>& cancelled) {
  TTurningCamera camera;
  const int n = static_cast<int>(pictures.size());
  camera.shifts.resize(static_cast<size_t>(n));
  if (n < 8 || boxes.empty()) return camera;
  for (const Bitmap24* p : pictures)
    if (!p || p->Width() != pictures[0]->Width() || p->Height() != pictures[0]->Height() || p->Width() < 64 ||
        p->Height() < 64)
      return camera;
  const cv::Size size(pictures[0]->Width(), pictures[0]->Height());
  cv::Rect region(boxes[0].left, boxes[0].top, 0, 0);
  for (const TMovingBox& b : boxes) region |= cv::Rect(b.left, b.top, b.right - b.left, b.bottom - b.top);
  region &= cv::Rect(0, 0, size.width, size.height);
  if (region.width < 16 || region.height < 16) return camera;

  const int threads = MachineThreads(4);
  std::vector<TPhotoView> views(static_cast<size_t>(n));
  ForEachOnThreads(views.size(), threads, [&](size_t i) {
    views[i] = ViewOf(*pictures[i], standsOut.size() == views.size() ? &standsOut[i] : nullptr);
    return !(cancelled && cancelled());
  });
  std::vector<std::vector<TTrack>> from(static_cast<size_t>(n));
  ForEachOnThreads(from.size(), threads, [&](size_t i) {
    from[i] = TracksFrom(views, static_cast<int>(i), region);
    return !(cancelled && cancelled());
  });
  if (cancelled && cancelled()) return camera;
  std::vector<TTrack> tracks;
  for (std::vector<TTrack>& t : from) std::move(t.begin(), t.end(), std::back_inserter(tracks));
  if (tracks.size() < static_cast<size_t>(5 * n)) return camera;

  // The heights as the mean-free shifts the fit holds.
  std::vector<double> held;
  if (heights.size() == static_cast<size_t>(n)) {
    const double mean = std::accumulate(heights.begin(), heights.end(), 0.0) / n;
    for (const double h : heights) held.push_back(h - mean);
  }
  TFit fit{&tracks, held.empty() ? nullptr : &held, heightsError, {}, n, cv::Point2d((size.width - 1) / 2.0, (size.height - 1) / 2.0)};
  for (size_t t = 0; t < tracks.size(); ++t) fit.taken.push_back(t);
  TTurnModel model = FitTurnModel(fit, size, cancelled);
  fit.taken = Consistent(fit, model);
  model = FitTurnModel(fit, size, cancelled, model.turn, &model);
  if (cancelled && cancelled()) return camera;
  // Two halves of the points, each fitted on its own: how far apart they tell
  // the shifts is the error.
  TFit halves[2] = {fit, fit};
  for (TFit& h : halves) h.taken.clear();
  for (const size_t t : fit.taken) halves[tracks[t].start % 2].taken.push_back(t);
  TTurnModel parts[2];
  for (int h = 0; h < 2; ++h) parts[h] = FitTurnModel(halves[h], size, cancelled, model.turn, &model);
  // A photo the fit sees few points in has a shift the fit hardly holds: with
  // one in the whole fit nothing is told; in one half, that half tells nothing
  // of that photo.
  const std::vector<int> seen = SeenIn(fit);
  std::vector<char> told(seen.size());
  for (size_t k = 0; k < seen.size(); ++k) told[k] = seen[k] >= kLeastSeen;
  if (std::count(told.begin(), told.end(), 1) < std::max(8, n * 3 / 4)) return camera;
  for (int h = 0; h < 2; ++h) {
    const std::vector<int> own = SeenIn(halves[h]);
    for (int k = 0; k < n; ++k)
      if (own[static_cast<size_t>(k)] < kLeastSeen) {
        parts[h].shiftX[static_cast<size_t>(k)] = model.shiftX[static_cast<size_t>(k)];
        parts[h].shiftY[static_cast<size_t>(k)] = model.shiftY[static_cast<size_t>(k)];
      }
  }
  double circlingX = 0, circlingY = 0;
  model.shiftX = WithoutCircling(model.shiftX, &circlingX, &told);
  if (!fit.heights) model.shiftY = WithoutCircling(model.shiftY, &circlingY, &told);
  for (TTurnModel& m : parts) {
    m.shiftX = WithoutCircling(m.shiftX, nullptr, &told);
    if (!fit.heights) m.shiftY = WithoutCircling(m.shiftY, nullptr, &told);
  }
  camera.errorX = std::hypot(RmsApart(parts[0].shiftX, parts[1].shiftX, told) / 2, circlingX);
  // Held heights leave the points to tell all but the circling, which the
  // heights tell to their error over half as many photos (a sine's two terms).
  const bool exact = fit.heights && fit.heightsError <= 0;
  if (fit.heights) circlingY = fit.heightsError * std::sqrt(2.0 / n);
  camera.errorY = exact ? 1e9 : std::hypot(RmsApart(parts[0].shiftY, parts[1].shiftY, told) / 2, circlingY);
  camera.elevationDegrees = model.elevation * 180 / std::numbers::pi;
  camera.points = static_cast<int>(fit.taken.size());
  for (int k = 0; k < n; ++k) {
    TCameraShift& s = camera.shifts[static_cast<size_t>(k)];
    s.foundX = s.foundY = told[static_cast<size_t>(k)];
    s.dx = model.shiftX[static_cast<size_t>(k)], s.dy = model.shiftY[static_cast<size_t>(k)];
  }
  return camera;
}

}  // namespace kav
