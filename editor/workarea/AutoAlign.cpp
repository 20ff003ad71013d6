#include "editor/workarea/AutoAlign.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <numeric>
#include <opencv2/imgproc.hpp>

#include "common/Median.h"
#include "common/Parallel.h"
#include "common/Rounding.h"
#include "editor/workarea/BackdropModel.h"
#include "editor/workarea/StillCamera.h"
#include "editor/workarea/TurningCamera.h"

namespace kav {

namespace {

cv::Mat View(const Bitmap24& b) {
  return cv::Mat(b.Height(), b.Width(), CV_8UC3, const_cast<uint8_t*>(b.Data()), b.Stride());
}

// The mean of the middle part of `values`, a fifth cut off at each end: steady
// against a few rows spoilt by a highlight or a stray spot.
double TrimmedMean(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t cut = values.size() / 5;
  double sum = 0;
  for (size_t i = cut; i < values.size() - cut; ++i) sum += values[i];
  return sum / static_cast<double>(values.size() - 2 * cut);
}

// Where the distance crosses `level`, to a fraction of a pixel, walking out of
// the object from `inside` by `step` (±1) through `at(i)`; NaN at the picture's edge.
template <class At>
double Crossing(At at, int inside, int step, int size, float level) {
  int i = inside;
  while (i + step >= 0 && i + step < size && at(i + step) >= level) i += step;
  if (i + step < 0 || i + step >= size) return std::nan("");
  const float in = at(i), out = at(i + step);
  const double fraction = in > out ? (in - level) / (in - out) : 0.5;
  return i + step * fraction;
}

// The colour step between rows y and y + 1 of column x.
double Step(const cv::Mat& picture, int x, int y) {
  const uint8_t* a = picture.ptr<uint8_t>(y) + x * 3;
  const uint8_t* b = picture.ptr<uint8_t>(y + 1) + x * 3;
  double sum = 0;
  for (int c = 0; c < 3; ++c) sum += (b[c] - a[c]) * (b[c] - a[c]);
  return std::sqrt(sum);
}

// The lowest (or the highest) strong horizontal edge of column x between rows
// `from` and `to` (at least half the strongest there), to a fraction of a
// pixel by a parabola through the step and its neighbours; NaN when the column is flat.
double StrongEdge(const cv::Mat& picture, int x, int from, int to, bool lowest) {
  std::vector<double> steps;
  for (int y = from; y <= to; ++y) steps.push_back(Step(picture, x, y));
  if (steps.empty()) return std::nan("");
  const double strongest = *std::max_element(steps.begin(), steps.end());
  if (strongest < 12) return std::nan("");
  const int last = static_cast<int>(steps.size()) - 1;
  int k = lowest ? last : 0;
  if (lowest)
    while (k > 0 && steps[static_cast<size_t>(k)] < strongest / 2) --k;
  else
    while (k < last && steps[static_cast<size_t>(k)] < strongest / 2) ++k;
  // Up to the peak of that edge.
  while (k > 0 && steps[static_cast<size_t>(k - 1)] > steps[static_cast<size_t>(k)]) --k;
  while (k + 1 < static_cast<int>(steps.size()) && steps[static_cast<size_t>(k + 1)] > steps[static_cast<size_t>(k)]) ++k;
  double fraction = 0;
  if (k > 0 && k + 1 < static_cast<int>(steps.size())) {
    const double a = steps[static_cast<size_t>(k - 1)], b = steps[static_cast<size_t>(k)], c = steps[static_cast<size_t>(k + 1)];
    const double curve = a - 2 * b + c;
    if (curve < 0) fraction = std::clamp(0.5 * (a - c) / curve, -0.5, 0.5);
  }
  return from + k + fraction + 1.0;  // the edge lies between row y and y + 1: at y + 1 in pixel-edge terms
}

struct TRowSpan {
  int left = -1, right = -1;
  int Width() const { return left < 0 ? 0 : right - left + 1; }
};

}  // namespace

double TTurnFit::Amplitude() const { return std::hypot(cosTerm, sinTerm); }

double TTurnFit::PhaseDegrees() const {
  const double degrees = std::atan2(sinTerm, cosTerm) * 180.0 / std::numbers::pi;
  return degrees < 0 ? degrees + 360.0 : degrees;
}

double TTurnFit::At(int index, int count) const {
  if (count <= 0) return centre;
  const double theta = 2 * std::numbers::pi * index / count;
  const double t = count > 1 ? static_cast<double>(index) / (count - 1) : 0.5;
  return centre + cosTerm * std::cos(theta) + sinTerm * std::sin(theta) + drift * (t - 0.5);
}

int TAlignResult::Changed() const {
  return static_cast<int>(
      std::count_if(photos.begin(), photos.end(), [](const TPhotoMeasure& p) { return !(p.before == p.after); }));
}

const char* AlignFailureText(TAlignResult::Failure failure) {
  switch (failure) {
    case TAlignResult::Failure::None: return "";
    case TAlignResult::Failure::NoPhotos: return "there are no photos to align";
    case TAlignResult::Failure::Cancelled: return "cancelled";
    case TAlignResult::Failure::ReferenceNotMeasured: return "the reference photo could not be measured";
    case TAlignResult::Failure::NothingFound: return "no object stands out from the backdrop in any photo";
  }
  return "";
}

const char* AxisSourceText(TAxisSource source) {
  switch (source) {
    case TAxisSource::Still: return "still parts";
    case TAxisSource::Turn: return "turn";
    case TAxisSource::Object: return "object";
    case TAxisSource::Picture: return "picture";
    case TAxisSource::Left: return "left as it was";
  }
  return "";
}

std::string AlignDoubtText(const TAlignResult::TDoubt& doubt) {
  char text[200];
  const char* axis = doubt.horizontal ? "x" : "y";
  switch (doubt.kind) {
    case TAlignResult::TDoubt::Shape:
      std::snprintf(text, sizeof text, "the outline's middle wanders with the product's shape along %s (%.1f px); the axis is less sure",
                    axis, doubt.amount);
      break;
    case TAlignResult::TDoubt::Left:
      std::snprintf(text, sizeof text,
                    "%s is left as it was: nothing still beside the product tells the camera, and the outline scatters %.1f px about the turn",
                    axis, doubt.amount);
      break;
    case TAlignResult::TDoubt::Disagrees:
      std::snprintf(text, sizeof text,
                    "%s is left as it was: nothing still beside the product tells the camera, and the outline strays %.1f px from "
                    "the still parts the other way",
                    axis, doubt.amount);
      break;
    case TAlignResult::TDoubt::Turn:
      std::snprintf(text, sizeof text,
                    "%s is told by the product's own turn alone (nothing still beside it), to about %.2f px; check the spin",
                    axis, doubt.amount);
      break;
    case TAlignResult::TDoubt::Outliers:
      std::snprintf(text, sizeof text, "%.0f photos lie far off the turn", doubt.amount);
      break;
    case TAlignResult::TDoubt::Unmeasured:
      std::snprintf(text, sizeof text, "%.0f photos could not be measured", doubt.amount);
      break;
  }
  return text;
}

TObjectMeasure MeasureObject(const Bitmap24& bitmap, Bitmap8* standsOut) {
  TObjectMeasure found;
  if (bitmap.Width() < 16 || bitmap.Height() < 16) return found;
  const cv::Mat picture = View(bitmap);
  TBackdropModel backdrop;
  if (!backdrop.Fit(picture)) return found;
  cv::Mat distance = backdrop.DistanceMap(picture);
  float level = backdrop.Threshold(distance);
  cv::Mat mask = distance >= level;
  // The surface again, from everything around what stood out: a sweep lit in
  // the middle beyond the border's reach stands out no more.
  if (backdrop.FitAround(picture, mask)) {
    distance = backdrop.DistanceMap(picture);
    level = backdrop.Threshold(distance);
    mask = distance >= level;
  }
  if (standsOut) {
    standsOut->SetSize(mask.cols, mask.rows);
    mask.copyTo(cv::Mat(mask.rows, mask.cols, CV_8U, standsOut->Data()));
  }
  const cv::Mat small = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3));
  const cv::Mat large = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(5, 5));
  cv::morphologyEx(mask, mask, cv::MORPH_OPEN, small);
  cv::morphologyEx(mask, mask, cv::MORPH_CLOSE, large);
  cv::Mat labels, stats, centroids;
  const int count = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
  int best = 0, bestArea = 0;
  for (int i = 1; i < count; ++i)
    if (stats.at<int>(i, cv::CC_STAT_AREA) > bestArea) best = i, bestArea = stats.at<int>(i, cv::CC_STAT_AREA);
  const int w = picture.cols, h = picture.rows;
  if (best == 0 || bestArea < w * h / 1000 || bestArea > w * h * 9 / 10) return found;

  const int top = stats.at<int>(best, cv::CC_STAT_TOP), height = stats.at<int>(best, cv::CC_STAT_HEIGHT);
  std::vector<TRowSpan> spans(static_cast<size_t>(height));
  for (int r = 0; r < height; ++r) {
    const int* row = labels.ptr<int>(top + r);
    TRowSpan& span = spans[static_cast<size_t>(r)];
    for (int x = 0; x < w; ++x)
      if (row[x] == best) {
        if (span.left < 0) span.left = x;
        span.right = x;
      }
  }
  // A turntable plate or a shadow under the object is a sudden widening near
  // the bottom; the object's outline ends where it starts.
  std::vector<double> upper;
  for (int r = 0; r < height / 2; ++r) upper.push_back(spans[static_cast<size_t>(r)].Width());
  const double usual = std::max(1.0, Median(upper));
  int bottom = height;  // one past the object's last row, relative to top
  for (int r = height * 3 / 10; r < height; ++r)
    if (spans[static_cast<size_t>(r)].Width() > 1.4 * usual) {
      bottom = r;
      break;
    }
  const bool widened = bottom < height;
  const int objectRows = bottom;
  if (objectRows < 4) return found;
  found.left = w, found.right = 0, found.top = top, found.bottom = top + objectRows;
  for (int r = 0; r < objectRows; ++r)
    if (spans[static_cast<size_t>(r)].left >= 0)
      found.left = std::min(found.left, spans[static_cast<size_t>(r)].left),
      found.right = std::max(found.right, spans[static_cast<size_t>(r)].right + 1);

  // The axis: the middle of the object's outline, row by row, away from its
  // rounded top and bottom.
  std::vector<double> middles, widths;
  std::vector<double> bandMiddles[kOutlineBands], bandWidths[kOutlineBands];
  const int margin = std::max(1, objectRows / 12);
  for (int r = margin; r < objectRows - margin; ++r) {
    const TRowSpan& span = spans[static_cast<size_t>(r)];
    if (span.left < 0) continue;
    const float* d = distance.ptr<float>(top + r);
    auto at = [d](int i) { return d[i]; };
    const double left = Crossing(at, span.left, -1, w, level), right = Crossing(at, span.right, +1, w, level);
    if (std::isnan(left) || std::isnan(right)) continue;
    middles.push_back((left + right) / 2);
    widths.push_back(right - left);
    const size_t band = static_cast<size_t>((r - margin) * kOutlineBands / std::max(1, objectRows - 2 * margin));
    bandMiddles[band].push_back(middles.back()), bandWidths[band].push_back(widths.back());
  }
  if (middles.size() < 3) return found;
  const double axisX = TrimmedMean(middles);
  found.width = TrimmedMean(widths);
  for (int b = 0; b < kOutlineBands; ++b) {
    const bool enough = bandMiddles[b].size() >= 3;
    found.bandMiddles.push_back(enough ? TrimmedMean(bandMiddles[b]) : std::nan(""));
    found.bandWidths.push_back(enough ? TrimmedMean(bandWidths[b]) : std::nan(""));
  }

  // The top line: the upper outline over the middle half of the object.
  const TRowSpan& first = spans[static_cast<size_t>(margin)];
  std::vector<double> tops;
  for (int x = first.left + first.Width() / 4; x <= first.right - first.Width() / 4; ++x) {
    int highest = -1;
    for (int r = 0; r < objectRows; ++r)
      if (labels.at<int>(top + r, x) == best) {
        highest = top + r;
        break;
      }
    if (highest < 0) continue;
    auto at = [&distance, x](int i) { return distance.at<float>(i, x); };
    const double edge = Crossing(at, highest, -1, h, level);
    if (!std::isnan(edge)) tops.push_back(edge);
  }

  // The base line, under the middle half of the object: a sharp edge, not
  // where the backdrop distance fades (a soft shadow under the object stands
  // out from the backdrop too, and fades with it). Over a plate or a shadow it
  // is the first edge below where they widen the outline; on a bare backdrop
  // the lowest, under any rim or print near the bottom.
  cv::Mat smooth;
  cv::GaussianBlur(picture, smooth, cv::Size(3, 3), 0.8);
  const TRowSpan& last = spans[static_cast<size_t>(objectRows - 1 - margin)];
  std::vector<double> bases;
  const int quarter = last.Width() / 4;
  const int reach = std::max(3, objectRows / 4);
  for (int x = last.left + quarter; x <= last.right - quarter; ++x) {
    int lowest = -1;
    for (int r = height - 1; r >= 0; --r)
      if (labels.at<int>(top + r, x) == best) {
        lowest = top + r;
        break;
      }
    double edge = std::nan("");
    if (widened && lowest >= top + bottom)  // the plate may run off the picture
      edge = StrongEdge(smooth, x, top + bottom, std::min(h - 2, top + bottom + reach), false);
    else if (!widened && lowest >= 0 && lowest + 3 < h)
      edge = StrongEdge(smooth, x, std::max(1, top + objectRows - reach), lowest + 2, true);
    if (!std::isnan(edge)) bases.push_back(edge);
  }
  found.axisX = axisX;
  if (!tops.empty()) found.topY = TrimmedMean(tops);
  if (!bases.empty()) found.baseY = TrimmedMean(bases);
  return found;
}

bool MeasureShift(const Bitmap24& previous, const Bitmap24& next, double& dx, double& dy) {
  const int w = std::min(previous.Width(), next.Width()), h = std::min(previous.Height(), next.Height());
  if (w < 16 || h < 16) return false;
  // Edges, not brightness: a graded backdrop would otherwise pull the peak
  // towards no shift at all. Windowed against the picture's own borders.
  cv::Mat weight;
  cv::createHanningWindow(weight, cv::Size(w, h), CV_32F);
  auto edges = [w, h, &weight](const Bitmap24& b) {
    cv::Mat grey, gx, gy, magnitude;
    cv::cvtColor(View(b)(cv::Rect(0, 0, w, h)), grey, cv::COLOR_BGR2GRAY);
    grey.convertTo(grey, CV_32F);
    cv::GaussianBlur(grey, grey, cv::Size(3, 3), 0.8);
    cv::Sobel(grey, gx, CV_32F, 1, 0);
    cv::Sobel(grey, gy, CV_32F, 0, 1);
    cv::magnitude(gx, gy, magnitude);
    return magnitude.mul(weight);
  };
  double response = 0;
  const cv::Point2d shift = cv::phaseCorrelate(edges(previous), edges(next), cv::noArray(), &response);
  if (!std::isfinite(shift.x) || !std::isfinite(shift.y) || response < 0.02) return false;
  if (std::abs(shift.x) > w / 8.0 || std::abs(shift.y) > h / 8.0) return false;  // a stray peak, not a shake
  dx = shift.x, dy = shift.y;
  return true;
}

TTurnFit FitTurn(const std::vector<double>& positions, const std::vector<bool>& use) {
  TTurnFit fit;
  const int n = static_cast<int>(positions.size());
  const int m = static_cast<int>(std::count(use.begin(), use.end(), true));
  if (m < 6) return fit;  // too few photos to tell an orbit from a drift
  cv::Mat a(m, 4, CV_64F), b(m, 1, CV_64F), x;
  int r = 0;
  for (int i = 0; i < n; ++i) {
    if (!use[static_cast<size_t>(i)]) continue;
    const double theta = 2 * std::numbers::pi * i / n;
    const double t = n > 1 ? static_cast<double>(i) / (n - 1) : 0.5;
    double* row = a.ptr<double>(r);
    row[0] = 1, row[1] = std::cos(theta), row[2] = std::sin(theta), row[3] = t - 0.5;
    b.at<double>(r) = positions[static_cast<size_t>(i)];
    ++r;
  }
  if (!cv::solve(a, b, x, cv::DECOMP_SVD)) return fit;
  fit.fitted = true;
  fit.centre = x.at<double>(0), fit.cosTerm = x.at<double>(1), fit.sinTerm = x.at<double>(2), fit.drift = x.at<double>(3);
  double sum = 0;
  for (int i = 0; i < n; ++i)
    if (use[static_cast<size_t>(i)]) sum += std::pow(positions[static_cast<size_t>(i)] - fit.At(i, n), 2);
  fit.rms = std::sqrt(sum / m);
  return fit;
}

namespace {

// Each photo's position in its own pixels (the offset not yet added).
// Of the base line and the top line, the one that follows the turn better: a
// base standing in a plate's shade, or a lid that matches the backdrop, is
// seen in some photos and not in others.
TVerticalLine ChooseVertical(const std::vector<TObjectMeasure>& objects, std::vector<TPhotoMeasure>& out) {
  std::vector<double> base, top;
  std::vector<bool> both;
  int bases = 0, tops = 0;
  for (const TObjectMeasure& o : objects) {
    base.push_back(o.baseY), top.push_back(o.topY);
    both.push_back(o.Found() && !std::isnan(o.baseY) && !std::isnan(o.topY));
    bases += o.Found() && !std::isnan(o.baseY);
    tops += o.Found() && !std::isnan(o.topY);
  }
  TVerticalLine line = bases >= tops ? TVerticalLine::Base : TVerticalLine::Top;
  const TTurnFit byBase = FitTurn(base, both), byTop = FitTurn(top, both);
  if (bases == tops && byBase.fitted && byTop.fitted) line = byBase.rms <= byTop.rms ? TVerticalLine::Base : TVerticalLine::Top;
  for (size_t i = 0; i < objects.size(); ++i) {
    out[i].y = line == TVerticalLine::Base ? objects[i].baseY : objects[i].topY;
    out[i].foundY = out[i].found && !std::isnan(out[i].y);
    if (!out[i].foundY) out[i].y = 0;
  }
  return line;
}

// What the outline measure leaves beside the positions, photo by photo.
struct TOutlines {
  std::vector<TMovingBox> boxes;   // of the photos the object was found in
  std::vector<Bitmap8> standsOut;  // each photo's object, for the turn
  std::vector<double> sizes;       // its height from its top line to its base line; NaN where either is not seen
  std::vector<double> widths;      // its outline's; NaN where it is not found
  std::vector<std::vector<double>> bandMiddles, bandWidths;  // band by band, each photo's (empty where not found)
};

bool MeasureAll(const std::vector<TAlignPhoto>& photos, const TAlignOptions& options, const TAlignControl& control,
                std::vector<TPhotoMeasure>& out, TVerticalLine& vertical, TOutlines& outlines) {
  const int n = static_cast<int>(photos.size());
  auto cancelled = [&] { return control.cancel && control.cancel->load(); };
  auto told = [&](int done) {
    if (control.progress) control.progress(done, n);
  };
  if (options.method == TAlignMethod::Object) {
    // Each photo on its own, on as many threads as the machine has (up to eight).
    std::vector<TObjectMeasure> objects(static_cast<size_t>(n));
    std::atomic<int> done{0};
    std::mutex telling;
    ForEachOnThreads(static_cast<size_t>(n), MachineThreads(8),
                     [&](size_t i) {
                       if (cancelled()) return false;
                       const TAlignPhoto& photo = photos[i];
                       objects[i] = photo.picture ? MeasureObject(*photo.picture, &outlines.standsOut[i]) : TObjectMeasure{};
                       std::lock_guard lock(telling);
                       told(++done);
                       return true;
                     });
    if (cancelled()) return false;
    for (int i = 0; i < n; ++i) {
      TPhotoMeasure& m = out[static_cast<size_t>(i)];
      const TObjectMeasure& o = objects[static_cast<size_t>(i)];
      m.found = o.Found();
      m.x = o.axisX;
      if (m.found) outlines.boxes.push_back({o.left, o.top, o.right, o.bottom});
      outlines.sizes.push_back(m.found ? o.baseY - o.topY : std::nan(""));
      outlines.widths.push_back(m.found ? o.width : std::nan(""));
      outlines.bandMiddles.push_back(o.bandMiddles), outlines.bandWidths.push_back(o.bandWidths);
    }
    vertical = ChooseVertical(objects, out);
    return true;
  }
  vertical = TVerticalLine::Picture;
  // Around the loop: each photo against the one before, then the last against
  // the first; what the loop fails to close is spread over the turn.
  std::vector<cv::Point2d> steps(static_cast<size_t>(n));
  std::vector<bool> ok(static_cast<size_t>(n), false);
  for (int i = 0; i < n; ++i) {
    if (cancelled()) return false;
    const size_t before = static_cast<size_t>((i + n - 1) % n);
    const Bitmap24* a = photos[before].picture;
    const Bitmap24* b = photos[static_cast<size_t>(i)].picture;
    double dx = 0, dy = 0;
    ok[static_cast<size_t>(i)] = n > 1 && a && b && MeasureShift(*a, *b, dx, dy);
    steps[static_cast<size_t>(i)] = {dx, dy};
    told(i + 1);
  }
  // A step that could not be measured counts as none; its photo stays where it
  // is, and the loop is closed only when every step was measured.
  cv::Point2d position(0, 0);
  for (int i = 0; i < n; ++i) {
    TPhotoMeasure& m = out[static_cast<size_t>(i)];
    if (i > 0) position += steps[static_cast<size_t>(i)];
    m.x = position.x, m.y = position.y;
    m.found = m.foundY = photos[static_cast<size_t>(i)].picture != nullptr && (i == 0 || ok[static_cast<size_t>(i)]);
  }
  if (n > 1 && std::find(ok.begin(), ok.end(), false) == ok.end()) {
    const cv::Point2d gap = position + steps[0];  // should be back at the start
    for (int i = 0; i < n; ++i) {
      out[static_cast<size_t>(i)].x -= gap.x * i / n;
      out[static_cast<size_t>(i)].y -= gap.y * i / n;
    }
  }
  return true;
}

// How far a photo strays from the fitted turn, in both directions measured.
double Stray(const TPhotoMeasure& m) { return std::hypot(m.residualX, m.foundY ? m.residualY : 0.0); }

void FitBoth(TAlignResult& result, const std::vector<bool>& use) {
  const int n = static_cast<int>(result.photos.size());
  std::vector<double> xs, ys;
  std::vector<bool> useY(use.size());
  for (size_t i = 0; i < result.photos.size(); ++i) {
    xs.push_back(result.photos[i].x), ys.push_back(result.photos[i].y);
    useY[i] = use[i] && result.photos[i].foundY;
  }
  result.turnX = FitTurn(xs, use);
  result.turnY = FitTurn(ys, useY);
  for (int i = 0; i < n; ++i) {
    TPhotoMeasure& m = result.photos[static_cast<size_t>(i)];
    m.residualX = result.turnX.fitted ? m.x - result.turnX.At(i, n) : 0;
    m.residualY = result.turnY.fitted && m.foundY ? m.y - result.turnY.At(i, n) : 0;
  }
}

void MarkOutliers(TAlignResult& result, const std::vector<bool>& found) {
  std::vector<bool> use = found;
  for (int round = 0; round < 2; ++round) {
    FitBoth(result, use);
    if (!result.turnX.fitted) return;
    std::vector<double> strays;
    for (size_t i = 0; i < use.size(); ++i)
      if (use[i]) strays.push_back(Stray(result.photos[i]));
    // Far above what the other photos stray: four times their median, and at least two pixels.
    const double limit = std::max(2.0, 4.0 * Median(strays));
    for (size_t i = 0; i < use.size(); ++i) {
      TPhotoMeasure& m = result.photos[i];
      m.outlier = found[i] && Stray(m) > limit;
      use[i] = found[i] && !m.outlier;
    }
  }
  FitBoth(result, use);  // the turn without the outliers; residuals for every photo
}

// Nearer the camera a thing looks larger and farther from the picture's
// centre: an object off the turntable's centre comes near and goes away once a
// turn, so its position is its orbit times its size, and that product has a
// twice-a-turn term that neither the orbit nor the camera puts there (orbit ×
// size change / 2: 0.9 px for an orbit of 39 px and a size 5 % larger and
// smaller). The object's size tells how much nearer (`sizes`: its height, or
// for a round outline its width, measured over many more rows and seen whole
// where a top may not be), where it holds steadily and changes as coming
// nearer does: a quarter turn from the orbit (along the line of sight), not in
// step with it. Taken out of the positions; true when it was.
bool TakeOutNearAndFar(TAlignResult& result, const std::vector<double>& sizes) {
  const int n = static_cast<int>(result.photos.size());
  if (static_cast<int>(sizes.size()) != n || !result.turnX.fitted) return false;
  std::vector<bool> use(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const TPhotoMeasure& m = result.photos[static_cast<size_t>(i)];
    use[static_cast<size_t>(i)] = m.found && !m.outlier && std::isfinite(sizes[static_cast<size_t>(i)]);
  }
  const TTurnFit size = FitTurn(sizes, use);
  const double orbit = result.turnX.Amplitude();
  if (!size.fitted || size.centre <= 0 || orbit <= 0) return false;
  const int m = static_cast<int>(std::count(use.begin(), use.end(), true));
  // The size's once-a-turn change, as a share of it, in step with the orbit and a quarter turn from it.
  const double p = size.cosTerm / size.centre, q = size.sinTerm / size.centre;
  const double c = result.turnX.cosTerm / orbit, s = result.turnX.sinTerm / orbit;
  const double along = p * c + q * s, across = q * c - p * s;
  // What the size's own scatter leaves in either share, and what that makes of
  // the term; in step with the orbit, no more than that or a small part of the
  // change (a size that changes with the object's shape is in step with nothing).
  const double spread = size.rms / size.centre * std::sqrt(2.0 / m);
  if (std::abs(along) > std::max(3 * spread, 0.25 * std::abs(across)) || orbit * spread / 2 > 0.1) return false;
  for (int i = 0; i < n; ++i) {
    const double theta = 2 * std::numbers::pi * i / n;
    const double nearer = across * (c * std::sin(theta) - s * std::cos(theta));
    TPhotoMeasure& photo = result.photos[static_cast<size_t>(i)];
    photo.x -= (result.turnX.cosTerm * std::cos(theta) + result.turnX.sinTerm * std::sin(theta)) * nearer;
    if (result.turnY.fitted)
      photo.y -= (result.turnY.cosTerm * std::cos(theta) + result.turnY.sinTerm * std::sin(theta)) * nearer;
  }
  return true;
}

// Whether the outline is round: as wide all round the turn, but for coming
// nearer and going away (a pixel, the span's whole pixels and grain). A round
// outline has no shape for its middle to wander with: what that middle does
// twice a turn and more is the camera's.
bool Round(const TAlignResult& result, const std::vector<double>& widths) {
  if (widths.size() != result.photos.size()) return false;
  std::vector<bool> use(widths.size());
  for (size_t i = 0; i < widths.size(); ++i)
    use[i] = result.photos[i].found && !result.photos[i].outlier && std::isfinite(widths[i]);
  const TTurnFit fit = FitTurn(widths, use);
  return fit.fitted && fit.rms <= 1.0;
}

// Where the whole outline is not round, its round part: a mug's body above
// and below the handle, a bottle's neck and body apart from the shoulder
// (where the rows an outline is measured on begin and end changes with the
// light). The bands of rows whose width holds all round the turn (as `Round`
// asks of the whole) in nearly every photo measured are round; with enough of
// them (a fifth of the height), each photo's middle is theirs (each band
// about its own mean: under perspective an axis off the centre leans), and its
// width theirs. True when they were taken.
bool TakeTheRoundPart(TAlignResult& result, TOutlines& outlines) {
  const size_t n = result.photos.size();
  if (outlines.bandMiddles.size() != n || Round(result, outlines.widths)) return false;
  std::vector<bool> use(n);
  size_t measured = 0;
  for (size_t i = 0; i < n; ++i)
    measured += use[i] = result.photos[i].found && !result.photos[i].outlier && outlines.bandWidths[i].size() == kOutlineBands;
  std::vector<size_t> round;
  for (size_t b = 0; b < kOutlineBands; ++b) {
    std::vector<double> widths(n, std::nan(""));
    std::vector<bool> seen(n, false);
    size_t count = 0;
    for (size_t i = 0; i < n; ++i)
      if (use[i] && std::isfinite(outlines.bandWidths[i][b]) && std::isfinite(outlines.bandMiddles[i][b]))
        widths[i] = outlines.bandWidths[i][b], seen[i] = true, ++count;
    const TTurnFit fit = FitTurn(widths, seen);
    if (count * 10 >= measured * 9 && fit.fitted && fit.rms <= 1.0) round.push_back(b);
  }
  if (round.size() * 5 < kOutlineBands) return false;
  std::vector<double> meanMiddle(kOutlineBands, 0.0), meanWidth(kOutlineBands, 0.0), counted(kOutlineBands, 0.0);
  for (size_t i = 0; i < n; ++i)
    for (const size_t b : round)
      if (use[i] && std::isfinite(outlines.bandMiddles[i][b]) && std::isfinite(outlines.bandWidths[i][b]))
        meanMiddle[b] += outlines.bandMiddles[i][b], meanWidth[b] += outlines.bandWidths[i][b], counted[b] += 1;
  double middle = 0, width = 0;
  for (const size_t b : round) {
    meanMiddle[b] /= counted[b], meanWidth[b] /= counted[b];
    middle += meanMiddle[b] / static_cast<double>(round.size()), width += meanWidth[b] / static_cast<double>(round.size());
  }
  for (size_t i = 0; i < n; ++i) {
    if (!result.photos[i].found || outlines.bandMiddles[i].size() != kOutlineBands) continue;
    double x = 0, wide = 0, bands = 0;
    for (const size_t b : round) {
      const double m = outlines.bandMiddles[i][b], w = outlines.bandWidths[i][b];
      if (!std::isfinite(m) || !std::isfinite(w)) continue;
      x += m - meanMiddle[b], wide += w - meanWidth[b], bands += 1;
    }
    if (bands == 0) continue;
    result.photos[i].x = middle + x / bands;
    outlines.widths[i] = width + wide / bands;
  }
  return true;
}

// The middle of an outline is the axis only for a round object. A box or a
// bottle with a handle shows its outline's middle wandering as it turns, the
// same way every half or quarter turn: harmonics 2θ, 3θ … of the turn, which
// neither an orbit (θ) nor a camera's random jitter puts there. Harmonics far
// above what the jitter leaves in them are taken as the object's shape and
// removed from the positions. True when something was removed.
double RemoveShapeWobbleOf(std::vector<TPhotoMeasure>& photos, bool horizontal) {
  const int n = static_cast<int>(photos.size());
  const int highest = std::min(9, n / 4);
  if (highest < 2) return 0;
  std::vector<int> rows;
  for (int i = 0; i < n; ++i) {
    const TPhotoMeasure& m = photos[static_cast<size_t>(i)];
    if (m.found && !m.outlier && (horizontal || m.foundY)) rows.push_back(i);
  }
  const int terms = 4 + 2 * (highest - 1);
  const int m = static_cast<int>(rows.size());
  if (m < terms + 6) return 0;
  auto basis = [n, highest](int i, double* row) {
    const double theta = 2 * std::numbers::pi * i / n, t = n > 1 ? static_cast<double>(i) / (n - 1) : 0.5;
    row[0] = 1, row[1] = std::cos(theta), row[2] = std::sin(theta), row[3] = t - 0.5;
    for (int k = 2; k <= highest; ++k) row[4 + 2 * (k - 2)] = std::cos(k * theta), row[5 + 2 * (k - 2)] = std::sin(k * theta);
  };
  cv::Mat a(m, terms, CV_64F), b(m, 1, CV_64F), x;
  for (int r = 0; r < m; ++r) {
    basis(rows[static_cast<size_t>(r)], a.ptr<double>(r));
    const TPhotoMeasure& p = photos[static_cast<size_t>(rows[static_cast<size_t>(r)])];
    b.at<double>(r) = horizontal ? p.x : p.y;
  }
  if (!cv::solve(a, b, x, cv::DECOMP_SVD)) return 0;
  const cv::Mat residual = a * x - b;
  const double sigma = std::sqrt(residual.dot(residual) / std::max(1, m - terms));
  // A harmonic's amplitude from jitter alone is about sigma·√(2/m) (more than
  // four of those: shape), and a wobble under a fifth of a pixel is no matter.
  const double noise = sigma * std::sqrt(2.0 / m);
  double removed = 0;
  std::vector<double> shape(static_cast<size_t>(n), 0.0);
  for (int k = 2; k <= highest; ++k) {
    const double c = x.at<double>(4 + 2 * (k - 2)), s = x.at<double>(5 + 2 * (k - 2));
    if (std::hypot(c, s) < std::max(4.0 * noise, 0.2)) continue;
    removed = std::max(removed, std::hypot(c, s));
    for (int i = 0; i < n; ++i) {
      const double theta = 2 * std::numbers::pi * i / n;
      shape[static_cast<size_t>(i)] += c * std::cos(k * theta) + s * std::sin(k * theta);
    }
  }
  if (removed <= 0) return 0;
  for (int i = 0; i < n; ++i) (horizontal ? photos[static_cast<size_t>(i)].x : photos[static_cast<size_t>(i)].y) -= shape[static_cast<size_t>(i)];
  return removed;
}

// The largest shape harmonic taken out of each direction, 0 for none.
struct TShape {
  double x = 0, y = 0;
};
TShape RemoveShapeWobble(TAlignResult& result) {
  TShape shape;
  shape.x = RemoveShapeWobbleOf(result.photos, true);
  shape.y = RemoveShapeWobbleOf(result.photos, false);
  return shape;
}

// Photo i's offset with its fraction.
double ExactX(const std::vector<TAlignPhoto>& photos, int i) {
  const TAlignPhoto& p = photos[static_cast<size_t>(i)];
  return p.offset.x + p.fractionX;
}
double ExactY(const std::vector<TAlignPhoto>& photos, int i) {
  const TAlignPhoto& p = photos[static_cast<size_t>(i)];
  return p.offset.y + p.fractionY;
}

// The orbit's share of photo i's position along one direction (the turn's
// once-a-turn term); none where it is no more than the jitter alone leaves in
// it (about rms·√(2/n); more than four of those: an orbit).
double Orbit(const TTurnFit& fit, int i, int n) {
  if (!fit.fitted || n <= 0) return 0;
  if (fit.Amplitude() < std::max(0.2, 4.0 * fit.rms * std::sqrt(2.0 / n))) return 0;
  const double theta = 2 * std::numbers::pi * i / n;
  return fit.cosTerm * std::cos(theta) + fit.sinTerm * std::sin(theta);
}

// The turn's error (work px) up to which x from it is not doubted: the whole
// pixels of the offsets add about 0.3 to it.
constexpr double kConfidentTurn = 0.3;

void NoteDoubts(TAlignResult& result, const TShape& shape, double scatterX, double scatterY, const double disagree[2]) {
  const double unmeasured = static_cast<double>(
      std::count_if(result.photos.begin(), result.photos.end(), [](const TPhotoMeasure& m) { return !m.found; }));
  const double outliers = static_cast<double>(
      std::count_if(result.photos.begin(), result.photos.end(), [](const TPhotoMeasure& m) { return m.outlier; }));
  // A shape's wander under a pixel is well told from the jitter; above it, the axis is a guess.
  if (result.sourceX == TAxisSource::Object && shape.x >= 1.0) result.doubts.push_back({TAlignResult::TDoubt::Shape, shape.x, true});
  if (result.sourceY == TAxisSource::Object && shape.y >= 1.0) result.doubts.push_back({TAlignResult::TDoubt::Shape, shape.y, false});
  for (const bool horizontal : {true, false}) {
    if ((horizontal ? result.sourceX : result.sourceY) != TAxisSource::Left) continue;
    const double off = disagree[horizontal ? 0 : 1];
    if (off > 0)
      result.doubts.push_back({TAlignResult::TDoubt::Disagrees, off, horizontal});
    else
      result.doubts.push_back({TAlignResult::TDoubt::Left, horizontal ? scatterX : scatterY, horizontal});
  }
  if (result.sourceX == TAxisSource::Turn && result.stillErrorX > kConfidentTurn)
    result.doubts.push_back({TAlignResult::TDoubt::Turn, result.stillErrorX, true});
  if (result.sourceY == TAxisSource::Turn && result.stillErrorY > kConfidentTurn)
    result.doubts.push_back({TAlignResult::TDoubt::Turn, result.stillErrorY, false});
  // Photos far off the outline's (or the picture's) turn matter only where that turn moves them.
  const auto byTurn = [](TAxisSource s) { return s == TAxisSource::Object || s == TAxisSource::Picture; };
  if (outliers > 0 && (byTurn(result.sourceX) || byTurn(result.sourceY)))
    result.doubts.push_back({TAlignResult::TDoubt::Outliers, outliers});
  if (unmeasured > 0) result.doubts.push_back({TAlignResult::TDoubt::Unmeasured, unmeasured});
}

// Where an axis's offsets come from. The still parts when they tell the camera
// to a small part of a pixel; else the outline, unless it scatters about the
// turn by more than a pixel (its middle is no axis then: a box's corners, a
// handle coming into view), when leaving the photos is the safer answer.
// Where the other direction was told by the still parts, the camera's own
// jitter there (`jitter`, ≥ 0) says how much of the outline's scatter is the
// camera's: the rest is the outline's own, and taking out the jitter with it
// only helps while that rest is the smaller. That scatter is of every photo
// the outline would move (`moved`), those far off the turn too: they are
// moved by the same measure.
constexpr double kOutlineScatter = 1.0;
constexpr double kOutlineAgreement = 0.5;
TAxisSource SourceOf(bool still, double scatter, double moved, double jitter) {
  if (still) return TAxisSource::Still;
  if (jitter >= 0) return moved * moved > 2 * jitter * jitter ? TAxisSource::Left : TAxisSource::Object;
  return scatter > kOutlineScatter ? TAxisSource::Left : TAxisSource::Object;
}

// The outline's scatter about the turn along one direction, over every photo it was measured in.
double ScatterOfAll(const TAlignResult& result, bool horizontal) {
  double sum = 0;
  int count = 0;
  for (const TPhotoMeasure& m : result.photos)
    if (horizontal ? m.found : m.foundY) sum += std::pow(horizontal ? m.residualX : m.residualY, 2), ++count;
  return count > 0 ? std::sqrt(sum / count) : 0.0;
}

// The camera's jitter along one direction: its path's scatter about a drift and a turn.
double CameraJitter(const TStillCamera& camera, bool horizontal) {
  const TCameraPath path = PathAlong(camera.shifts, horizontal);
  const TTurnFit fit = FitTurn(path.shifts, std::vector<bool>(path.told.begin(), path.told.end()));
  return fit.fitted ? fit.rms : -1;
}

// Whether the turn tells the camera along one direction better than leaving
// the photos: its error well under how far the camera it finds moves.
bool TurnTells(const TTurningCamera& turn, bool horizontal) {
  if (!(horizontal ? turn.UsableX() : turn.UsableY())) return false;
  const TCameraPath path = PathAlong(turn.shifts, horizontal);
  double mean = 0, sum = 0;
  int count = 0;
  for (size_t k = 0; k < path.shifts.size(); ++k)
    if (path.told[k]) mean += path.shifts[k], ++count;
  if (count == 0) return false;
  mean /= count;
  for (size_t k = 0; k < path.shifts.size(); ++k)
    if (path.told[k]) sum += std::pow(path.shifts[k] - mean, 2);
  return (horizontal ? turn.errorX : turn.errorY) < 0.6 * std::sqrt(sum / count);
}

// A photo the turn sees too little of along x (a plain face turned to the
// camera) takes the camera's drift from the photos nearest it in the series
// that the turn tells: a line through a few on either side (their mean
// beyond the last of them). Its own jitter is all it is left off by, where
// leaving it keeps the drift as well.
void FillFromTheDrift(std::vector<TCameraShift>& shifts) {
  const int n = static_cast<int>(shifts.size());
  std::vector<int> told;
  for (int i = 0; i < n; ++i)
    if (shifts[static_cast<size_t>(i)].foundX) told.push_back(i);
  if (told.size() < 4 || static_cast<int>(told.size()) == n) return;
  constexpr int kEachSide = 3;
  std::vector<TCameraShift> filled = shifts;
  for (int i = 0; i < n; ++i) {
    if (shifts[static_cast<size_t>(i)].foundX) continue;
    const auto after = std::lower_bound(told.begin(), told.end(), i);
    const auto from = after - std::min<std::ptrdiff_t>(kEachSide, after - told.begin());
    const auto to = after + std::min<std::ptrdiff_t>(kEachSide, told.end() - after);
    double st = 0, sx = 0, stt = 0, stx = 0;
    const double count = static_cast<double>(to - from);
    for (auto k = from; k != to; ++k) {
      const double t = *k - i, x = shifts[static_cast<size_t>(*k)].dx;
      st += t, sx += x, stt += t * t, stx += t * x;
    }
    const double spread = stt - st * st / count;
    const bool bothSides = after != told.begin() && after != told.end();
    // The line's value at the photo itself (t = 0).
    const double slope = bothSides && spread > 0 ? (stx - st * sx / count) / spread : 0.0;
    filled[static_cast<size_t>(i)].dx = (sx - slope * st) / count;
    filled[static_cast<size_t>(i)].foundX = true;
  }
  shifts = std::move(filled);
}

// Where nothing still tells a direction, the object's own turn may: there its
// camera takes the still parts' place, when it tells the reference photo (the
// others are brought onto it). False when cancelled.
bool TakeFromTheTurn(const std::vector<const Bitmap24*>& pictures, const std::vector<TMovingBox>& boxes,
                     const std::vector<Bitmap8>& standsOut, int reference, const std::function<bool()>& cancelled,
                     TStillCamera& camera, TAlignResult& result) {
  std::vector<double> heights;
  if (camera.UsableY() && std::all_of(camera.shifts.begin(), camera.shifts.end(), [](const TCameraShift& c) { return c.foundY; }))
    for (const TCameraShift& c : camera.shifts) heights.push_back(c.dy);
  const TTurningCamera turn = MeasureTurningCamera(pictures, boxes, heights, camera.errorY, standsOut, cancelled);
  if (cancelled()) return false;
  if (!turn.shifts[static_cast<size_t>(reference)].foundX) return true;
  // A photo the turn sees too little of keeps the height the still parts
  // told it, on the turn's footing (their mean taken out, as the turn holds them).
  const double heldMean = heights.empty() ? 0.0 : std::accumulate(heights.begin(), heights.end(), 0.0) / heights.size();
  for (const bool horizontal : {true, false}) {
    // The turn's heights, held by the still parts', are taken where they are the surer.
    const bool still = horizontal ? camera.UsableX() : camera.UsableY() && camera.errorY <= turn.errorY;
    if (still || !TurnTells(turn, horizontal)) continue;
    for (size_t i = 0; i < camera.shifts.size(); ++i) {
      TCameraShift& to = camera.shifts[i];
      const TCameraShift& from = turn.shifts[i];
      if (horizontal)
        to.foundX = from.foundX, to.dx = from.dx;
      else if (from.foundY || heights.empty())
        to.foundY = from.foundY, to.dy = from.dy;
      else
        to.dy -= heldMean;
    }
    if (horizontal) FillFromTheDrift(camera.shifts);
    // Heights the still parts told and the turn refined are still the still parts'.
    if (horizontal || heights.empty()) (horizontal ? result.sourceX : result.sourceY) = TAxisSource::Turn;
    (horizontal ? camera.errorX : camera.errorY) = horizontal ? turn.errorX : turn.errorY;
  }
  return true;
}

bool FromCamera(TAxisSource source) { return source == TAxisSource::Still || source == TAxisSource::Turn; }

// The object's orbit along one direction once the camera is taken out of its positions.
TTurnFit OrbitBeyondCamera(const std::vector<TPhotoMeasure>& photos, const TStillCamera& camera, bool horizontal) {
  std::vector<double> positions;
  std::vector<bool> use;
  for (size_t i = 0; i < photos.size(); ++i) {
    const TCameraShift& c = camera.shifts[i];
    const bool ok = photos[i].found && !photos[i].outlier && (horizontal ? c.foundX : c.foundY && photos[i].foundY);
    positions.push_back(ok ? (horizontal ? photos[i].x - c.dx : photos[i].y - c.dy) : 0.0);
    use.push_back(ok);
  }
  return FitTurn(positions, use);
}

}  // namespace

TAlignResult AlignPhotos(const std::vector<TAlignPhoto>& photos, const TAlignOptions& options,
                         const TAlignControl& control) {
  TAlignResult result;
  const int n = static_cast<int>(photos.size());
  if (n == 0) {
    result.failure = TAlignResult::Failure::NoPhotos;
    return result;
  }
  result.photos.resize(static_cast<size_t>(n));
  TOutlines outlines;
  outlines.standsOut.resize(static_cast<size_t>(n));
  if (!MeasureAll(photos, options, control, result.photos, result.vertical, outlines)) {
    result.failure = TAlignResult::Failure::Cancelled;
    return result;
  }
  // Measured and fitted on the photos as imported: the offsets they stand at change nothing.
  std::vector<bool> found(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    TPhotoMeasure& m = result.photos[static_cast<size_t>(i)];
    m.before = m.after = photos[static_cast<size_t>(i)].offset;
    found[static_cast<size_t>(i)] = m.found;
  }
  if (std::find(found.begin(), found.end(), true) == found.end()) {
    result.failure = TAlignResult::Failure::NothingFound;
    return result;
  }
  const int reference = std::clamp(options.reference, 0, n - 1);
  if (!result.photos[static_cast<size_t>(reference)].found) {
    result.failure = TAlignResult::Failure::ReferenceNotMeasured;
    return result;
  }
  MarkOutliers(result, found);
  const bool byOutline = options.method == TAlignMethod::Object;
  if (byOutline && TakeTheRoundPart(result, outlines)) MarkOutliers(result, found);
  const bool round = byOutline && Round(result, outlines.widths);
  if (byOutline && TakeOutNearAndFar(result, round ? outlines.widths : outlines.sizes)) MarkOutliers(result, found);
  const TShape shape = byOutline && !round ? RemoveShapeWobble(result) : TShape{};
  if (shape.x > 0 || shape.y > 0) MarkOutliers(result, found);
  const double scatterX = result.turnX.fitted ? result.turnX.rms : 0, scatterY = result.turnY.fitted ? result.turnY.rms : 0;
  // The camera from what does not turn, where the object was looked for.
  TStillCamera camera;
  double disagree[2] = {0, 0};  // x, y: left as they were, the outline this far off the still parts the other way
  if (options.method == TAlignMethod::Object) {
    std::vector<const Bitmap24*> pictures;
    for (const TAlignPhoto& p : photos) pictures.push_back(p.picture);
    const auto cancelled = [&] { return control.cancel && control.cancel->load(); };
    camera = MeasureStillCamera(pictures, outlines.boxes, cancelled);
    result.sourceX = SourceOf(camera.UsableX(), scatterX, ScatterOfAll(result, true), camera.UsableY() ? CameraJitter(camera, false) : -1);
    result.sourceY = SourceOf(camera.UsableY(), scatterY, ScatterOfAll(result, false), camera.UsableX() ? CameraJitter(camera, true) : -1);
    if ((!camera.UsableX() || !camera.UsableY()) && n >= 8 &&
        !TakeFromTheTurn(pictures, outlines.boxes, outlines.standsOut, reference, cancelled, camera, result)) {
      result.failure = TAlignResult::Failure::Cancelled;
      return result;
    }
    // Where the still parts tell one direction, the outline's own line along it,
    // less the camera and its orbit, shows how well the outline measures at all:
    // far off, it is no measure of the camera the other way either.
    for (const bool horizontal : {true, false}) {
      TAxisSource& other = horizontal ? result.sourceX : result.sourceY;
      const bool otherTold = horizontal ? camera.UsableY() || result.sourceY == TAxisSource::Turn
                                        : camera.UsableX() || result.sourceX == TAxisSource::Turn;
      if (other != TAxisSource::Object || !otherTold) continue;
      const TTurnFit agree = OrbitBeyondCamera(result.photos, camera, !horizontal);
      if (agree.fitted && agree.rms > kOutlineAgreement) {
        other = TAxisSource::Left;
        disagree[horizontal ? 0 : 1] = agree.rms;
      }
    }

    auto told = [](double error) { return error < 1e8 ? error : std::nan(""); };
    result.stillErrorX = told(camera.errorX), result.stillErrorY = told(camera.errorY);
  } else {
    result.sourceX = result.sourceY = TAxisSource::Picture;
  }
  // The turntable stays still: the object's orbit about it is left as it is.
  const bool withOrbit = options.method == TAlignMethod::Object && options.hold == TAlignHold::Turntable;
  const bool addOrbit = options.method == TAlignMethod::Object && options.hold == TAlignHold::Object;
  const TTurnFit orbitX = FromCamera(result.sourceX) && addOrbit ? OrbitBeyondCamera(result.photos, camera, true) : TTurnFit{};
  const TTurnFit orbitY = FromCamera(result.sourceY) && addOrbit ? OrbitBeyondCamera(result.photos, camera, false) : TTurnFit{};
  std::vector<bool> movableX(static_cast<size_t>(n)), movableY(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    TPhotoMeasure& m = result.photos[static_cast<size_t>(i)];
    const TCameraShift c = camera.shifts.empty() ? TCameraShift{} : camera.shifts[static_cast<size_t>(i)];
    if (FromCamera(result.sourceX)) {
      m.holdX = c.dx + Orbit(orbitX, i, n) + ExactX(photos, i);
      m.x = c.dx;  // the camera's own path is what the dialog shows
      movableX[static_cast<size_t>(i)] = m.found && c.foundX;
    } else {
      m.holdX = m.x - (withOrbit ? Orbit(result.turnX, i, n) : 0.0) + ExactX(photos, i);
      movableX[static_cast<size_t>(i)] = m.found && result.sourceX != TAxisSource::Left;
    }
    if (FromCamera(result.sourceY)) {
      m.holdY = c.dy + Orbit(orbitY, i, n) + ExactY(photos, i);
      m.y = c.dy;
      movableY[static_cast<size_t>(i)] = m.found && c.foundY;
      m.foundY = c.foundY;
    } else {
      m.holdY = m.y - (withOrbit ? Orbit(result.turnY, i, n) : 0.0) + ExactY(photos, i);
      movableY[static_cast<size_t>(i)] = m.foundY && result.sourceY != TAxisSource::Left;
    }
  }
  const TPhotoMeasure& target = result.photos[static_cast<size_t>(reference)];
  const bool moveX = options.axis != TAlignAxis::Y && movableX[static_cast<size_t>(reference)];
  const bool moveY = options.axis != TAlignAxis::X && movableY[static_cast<size_t>(reference)];
  for (int i = 0; i < n; ++i) {
    TPhotoMeasure& m = result.photos[static_cast<size_t>(i)];
    m.exactX = ExactX(photos, i), m.exactY = ExactY(photos, i);
    if (photos[static_cast<size_t>(i)].keep) continue;
    if (moveX && movableX[static_cast<size_t>(i)])
      m.exactX += target.holdX - m.holdX, m.after.x = RoundHalfEven<int32_t>(m.exactX);
    if (moveY && movableY[static_cast<size_t>(i)])
      m.exactY += target.holdY - m.holdY, m.after.y = RoundHalfEven<int32_t>(m.exactY);
  }
  NoteDoubts(result, shape, scatterX, scatterY, disagree);
  // What the dialog draws: the photos where they stand, and the turn through them.
  std::vector<bool> use(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    TPhotoMeasure& m = result.photos[static_cast<size_t>(i)];
    m.fromX = ExactX(photos, i), m.fromY = ExactY(photos, i);
    m.x += m.fromX, m.y += m.fromY;
    use[static_cast<size_t>(i)] = m.found && !m.outlier;
  }
  FitBoth(result, use);
  return result;
}

TAlignResult AlignRows(const std::vector<TAlignPhoto>& photos, const TAlignOptions& options, int rows,
                       const TAlignControl& control) {
  const int n = static_cast<int>(photos.size());
  if (rows <= 1 || n == 0 || n % rows != 0) return AlignPhotos(photos, options, control);
  const int perRow = n / rows, reference = std::clamp(options.reference, 0, n - 1);
  const int referenceRow = reference / perRow;
  TAlignResult all;
  std::vector<double> axisOf(static_cast<size_t>(rows));
  bool leftX = false;
  for (int r = 0; r < rows; ++r) {
    const std::vector<TAlignPhoto> row(photos.begin() + r * perRow, photos.begin() + (r + 1) * perRow);
    TAlignOptions own = options;
    own.reference = reference % perRow;  // the same place in every row's turn
    TAlignControl part = control;
    if (control.progress) part.progress = [&control, r, perRow, n](int done, int) { control.progress(r * perRow + done, n); };
    TAlignResult result = AlignPhotos(row, own, part);
    if (!result.Ok()) return result;
    axisOf[static_cast<size_t>(r)] = result.photos[static_cast<size_t>(own.reference)].holdX;
    if (result.sourceX == TAxisSource::Left) leftX = true;
    if (r == referenceRow) {
      all.turnX = result.turnX, all.turnY = result.turnY, all.vertical = result.vertical;
      all.sourceX = result.sourceX, all.sourceY = result.sourceY;
      all.stillErrorX = result.stillErrorX, all.stillErrorY = result.stillErrorY;
    }
    all.photos.insert(all.photos.end(), result.photos.begin(), result.photos.end());
    all.doubts.insert(all.doubts.end(), result.doubts.begin(), result.doubts.end());
  }
  // Every row's axis onto the reference's: the rows turn about one line.
  if (options.axis != TAlignAxis::Y && !leftX)
    for (int i = 0; i < n; ++i) {
      TPhotoMeasure& m = all.photos[static_cast<size_t>(i)];
      if (!m.found || photos[static_cast<size_t>(i)].keep) continue;
      m.exactX = ExactX(photos, i) + axisOf[static_cast<size_t>(referenceRow)] - m.holdX;
      m.after.x = RoundHalfEven<int32_t>(m.exactX);
    }
  return all;
}

TAlignSeries TAlignSeries::Of(const TLayerManagement& layers) {
  TAlignSeries series;
  series.pictures.reserve(static_cast<size_t>(layers.Count()));
  for (int i = 0; i < layers.Count(); ++i) {
    const TLayerItemObject& item = *layers.GetItem(i);
    const Bitmap24* picture = item.DisplayBitmap();
    series.pictures.push_back(picture ? *picture : Bitmap24());
    series.photos.push_back({item.Name(), series.pictures.back().Empty() ? nullptr : &series.pictures.back(),
                             item.Offset(), false, item.State().fractionX, item.State().fractionY});
  }
  return series;
}

}  // namespace kav
