#include "editor/export/BackdropKey.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <opencv2/imgproc.hpp>

#include "common/Median.h"
#include "common/Parallel.h"

#include "editor/workarea/BackdropModel.h"

namespace kav {

namespace {

// Scales each channel, rounding through an ordered dither: plain rounding of a
// gain near 1 moves a whole flat backdrop by up to half a level, a flicker of its own.
void ApplyGain(cv::Mat& frame, const cv::Vec3d& gain) {
  if (gain == cv::Vec3d(1, 1, 1)) return;
  static constexpr float bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  for (int y = 0; y < frame.rows; ++y) {
    cv::Vec3b* p = frame.ptr<cv::Vec3b>(y);
    for (int x = 0; x < frame.cols; ++x) {
      const float d = (bayer[y & 3][x & 3] + 0.5f) / 16;
      for (int c = 0; c < 3; ++c)
        p[x][c] = cv::saturate_cast<uint8_t>(std::floor(p[x][c] * static_cast<float>(gain[c]) + d));
    }
  }
}

// Each pixel the value its part's label has in `values` (one pass, however many parts).
cv::Mat Painted(const cv::Mat& labels, const std::vector<uint8_t>& values) {
  cv::Mat out(labels.size(), CV_8U);
  for (int y = 0; y < labels.rows; ++y) {
    const int* l = labels.ptr<int>(y);
    uint8_t* o = out.ptr<uint8_t>(y);
    for (int x = 0; x < labels.cols; ++x) o[x] = values[static_cast<size_t>(l[x])];
  }
  return out;
}

// The object: far enough from the backdrop, specks opened away and gaps
// closed, every part of a useful size kept (a product may be in pieces), and
// small holes filled; a hole of real size (a mug's handle) shows the backdrop.
cv::Mat ObjectMask(const cv::Mat& distance, float level) {
  cv::Mat mask = distance >= level;
  cv::morphologyEx(mask, mask, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3)));
  cv::morphologyEx(mask, mask, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(5, 5)));
  const double pixels = static_cast<double>(mask.total());
  cv::Mat labels, stats, centroids;
  const int parts = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
  std::vector<uint8_t> keep(static_cast<size_t>(parts), 0);
  for (int i = 1; i < parts; ++i) keep[static_cast<size_t>(i)] = stats.at<int>(i, cv::CC_STAT_AREA) >= pixels * 0.001 ? 255 : 0;
  cv::Mat kept = Painted(labels, keep);
  cv::Mat holes = ~kept;
  const int gaps = cv::connectedComponentsWithStats(holes, labels, stats, centroids, 4, CV_32S);
  std::vector<uint8_t> fill(static_cast<size_t>(gaps), 0);
  for (int i = 1; i < gaps; ++i) {
    const int x = stats.at<int>(i, cv::CC_STAT_LEFT), y = stats.at<int>(i, cv::CC_STAT_TOP);
    const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
    const bool border = x == 0 || y == 0 || x + w == mask.cols || y + h == mask.rows;
    fill[static_cast<size_t>(i)] = !border && stats.at<int>(i, cv::CC_STAT_AREA) < pixels * 0.0005 ? 255 : 0;
  }
  kept |= Painted(labels, fill);
  return kept;
}

// The cast shadows in the object's mask: parts that are the backdrop's own
// colour, only darker, and that fade into the backdrop softly where they meet
// it (a penumbra), where an object's outline ends sharply, however grey it is.
cv::Mat ShadowParts(const cv::Mat& mask, const cv::Mat& picture, const cv::Mat& surface) {
  cv::Mat smooth;
  cv::GaussianBlur(picture, smooth, cv::Size(), 1.0);
  cv::Mat ratio(mask.size(), CV_32F), candidate(mask.size(), CV_8U, cv::Scalar(0));
  for (int y = 0; y < mask.rows; ++y) {
    const cv::Vec3f* p = smooth.ptr<cv::Vec3f>(y);
    const cv::Vec3f* b = surface.ptr<cv::Vec3f>(y);
    const uint8_t* m = mask.ptr<uint8_t>(y);
    float* r = ratio.ptr<float>(y);
    uint8_t* c = candidate.ptr<uint8_t>(y);
    for (int x = 0; x < mask.cols; ++x) {
      const float lp = p[x][0] + p[x][1] + p[x][2], lb = std::max(1.0f, b[x][0] + b[x][1] + b[x][2]);
      r[x] = lp / lb;
      if (!m[x] || lp < 1 || r[x] < 0.2f || r[x] > 0.985f) continue;
      const cv::Vec3f chroma = p[x] / lp - b[x] / lb;
      c[x] = std::abs(chroma[0]) + std::abs(chroma[1]) + std::abs(chroma[2]) < 0.04f ? 255 : 0;
    }
  }
  cv::Mat gx, gy, slope;
  cv::Sobel(ratio, gx, CV_32F, 1, 0, 3, 1.0 / 8);
  cv::Sobel(ratio, gy, CV_32F, 0, 1, 3, 1.0 / 8);
  cv::magnitude(gx, gy, slope);
  // An outline is no shadow: cutting the candidates along every sharp edge
  // parts a grey object from the shadow it casts.
  const cv::Mat steps = slope > 0.03f, like = candidate.clone();
  cv::Mat sharp;
  cv::dilate(steps, sharp, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
  candidate &= ~sharp;
  cv::morphologyEx(candidate, candidate, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3)));
  cv::Mat outside;
  cv::dilate(~mask, outside, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
  cv::Mat labels, stats, centroids;
  const int parts = cv::connectedComponentsWithStats(candidate, labels, stats, centroids, 8, CV_32S);
  std::vector<double> steep(static_cast<size_t>(parts), 0.0);
  std::vector<int> edge(static_cast<size_t>(parts), 0);
  for (int y = 0; y < mask.rows; ++y) {
    const int* l = labels.ptr<int>(y);
    const uint8_t* o = outside.ptr<uint8_t>(y);
    const float* s = slope.ptr<float>(y);
    for (int x = 0; x < mask.cols; ++x)
      if (l[x] > 0 && o[x]) steep[static_cast<size_t>(l[x])] += s[x], ++edge[static_cast<size_t>(l[x])];
  }
  const int objectArea = cv::countNonZero(mask);
  std::vector<uint8_t> isShadow(static_cast<size_t>(parts), 0);
  for (int i = 1; i < parts; ++i) {
    const size_t k = static_cast<size_t>(i);
    // Where it meets the backdrop its light changes by under a twentieth a pixel: a penumbra, not an outline.
    // And it is never most of the mask: a grey object as dark as its shadow, with no edge between, stays whole.
    if (edge[k] >= 8 && steep[k] / edge[k] < 0.05 && stats.at<int>(i, cv::CC_STAT_AREA) < objectArea / 2)
      isShadow[k] = 255;
  }
  cv::Mat shadow = Painted(labels, isShadow);
  // The cut took a rim off each shadow along the outline: grown back over the
  // shadow-like pixels up to the step itself, so no strip of shadow stays with the object.
  const cv::Mat into = like & ~steps, step3 = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
  for (int round = 0; round < 3; ++round) {
    cv::Mat grown;
    cv::dilate(shadow, grown, step3);
    shadow |= grown & into;
  }
  return shadow;
}

// The share of the object's pixels that are the backdrop's own colour in
// another light: a grey or white product on a like backdrop, whose shadow
// no colour tells from it.
double BackdropColoured(const cv::Mat& mask, const cv::Mat& picture, const cv::Mat& surface) {
  long object = 0, like = 0;
  for (int y = 0; y < mask.rows; y += 2) {
    const uint8_t* m = mask.ptr<uint8_t>(y);
    const cv::Vec3f* p = picture.ptr<cv::Vec3f>(y);
    const cv::Vec3f* b = surface.ptr<cv::Vec3f>(y);
    for (int x = 0; x < mask.cols; x += 2) {
      if (!m[x]) continue;
      ++object;
      const float lp = p[x][0] + p[x][1] + p[x][2], lb = b[x][0] + b[x][1] + b[x][2];
      if (lp < 30 || lb < 1) continue;  // near black: no colour to tell
      const cv::Vec3f chroma = p[x] / lp - b[x] / lb;
      like += std::abs(chroma[0]) + std::abs(chroma[1]) + std::abs(chroma[2]) < 0.04f;
    }
  }
  return object > 0 ? static_cast<double>(like) / static_cast<double>(object) : 0.0;
}

// Each pixel of the three-channel `picture` times its one-channel `weight`.
cv::Mat Weighted(const cv::Mat& picture, const cv::Mat& weight) {
  std::vector<cv::Mat> channels;
  cv::split(picture, channels);
  for (cv::Mat& c : channels) c = c.mul(weight);
  cv::Mat weighted;
  cv::merge(channels, weighted);
  return weighted;
}

// The band at the object's edge where its colour mixes with the backdrop's:
// outside the mask shrunk by three pixels and inside it grown by one. The
// mask's own edge lies a pixel out as often as not (the distance is smoothed
// against grain, and a photo's compression spreads an object's colour into
// the dark line at its base), so the band is about the true edge, two pixels
// either side.
struct TEdgeBand {
  cv::Mat inner, outer;
};

TEdgeBand EdgeBandOf(const cv::Mat& mask) {
  TEdgeBand band;
  cv::erode(mask, band.inner, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(7, 7)));
  cv::dilate(mask, band.outer, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3)));
  return band;
}

// The backdrop behind each pixel as the key mixes it: the surface, except in
// the band at the object's edge, where it is the backdrop just outside the
// band nearby (a contact shadow, a fold the surface rounds off), so that what
// is exchanged at the edge is the backdrop that is really there.
cv::Mat BackdropBehind(const TEdgeBand& band, const cv::Mat& picture, const cv::Mat& surface) {
  const cv::Mat& inner = band.inner;
  const cv::Mat& outer = band.outer;
  cv::Mat weight, near;
  cv::Mat(~outer).convertTo(weight, CV_32F, 1.0 / 255);
  cv::boxFilter(Weighted(picture, weight), near, -1, cv::Size(11, 11), {-1, -1}, false);
  cv::boxFilter(weight, weight, -1, cv::Size(11, 11), {-1, -1}, false);
  cv::Mat behind = surface.clone();
  for (int y = 0; y < inner.rows; ++y) {
    const uint8_t* in = inner.ptr<uint8_t>(y);
    const uint8_t* out = outer.ptr<uint8_t>(y);
    const cv::Vec3f* n = near.ptr<cv::Vec3f>(y);
    const float* w = weight.ptr<float>(y);
    cv::Vec3f* b = behind.ptr<cv::Vec3f>(y);
    for (int x = 0; x < inner.cols; ++x)
      if (out[x] && !in[x] && w[x] >= 12) b[x] = n[x] / w[x];  // a dozen backdrop pixels at least, against grain
  }
  return behind;
}

// 0..1, the object's share of each pixel: whole inside the mask shrunk by three
// pixels, nothing outside it grown by one, and between them how far the pixel
// is from the backdrop against how far the object's own colour nearby is (a
// mixed pixel lies on the line between the two).
cv::Mat Alpha(const cv::Mat& mask, const TEdgeBand& band, const cv::Mat& picture, const cv::Mat& surface) {
  const cv::Mat& inner = band.inner;
  const cv::Mat& outer = band.outer;
  // The object's colour near each pixel: the mean of the whole object pixels around it.
  cv::Mat weight, object;
  inner.convertTo(weight, CV_32F, 1.0 / 255);
  cv::boxFilter(Weighted(picture, weight), object, -1, cv::Size(9, 9), {-1, -1}, false);
  cv::boxFilter(weight, weight, -1, cv::Size(9, 9), {-1, -1}, false);
  cv::Mat alpha(mask.size(), CV_32F, cv::Scalar(0));
  for (int y = 0; y < mask.rows; ++y) {
    const uint8_t* in = inner.ptr<uint8_t>(y);
    const uint8_t* out = outer.ptr<uint8_t>(y);
    const cv::Vec3f* p = picture.ptr<cv::Vec3f>(y);
    const cv::Vec3f* b = surface.ptr<cv::Vec3f>(y);
    const cv::Vec3f* f = object.ptr<cv::Vec3f>(y);
    const float* w = weight.ptr<float>(y);
    float* a = alpha.ptr<float>(y);
    for (int x = 0; x < mask.cols; ++x) {
      if (in[x]) {
        a[x] = 1;
      } else if (out[x] && w[x] > 0.5f) {
        const cv::Vec3f near = f[x] / w[x], full = near - b[x], seen = p[x] - b[x];
        const float span = full.dot(full);
        a[x] = span < 1 ? 1.0f : std::clamp(seen.dot(full) / span, 0.0f, 1.0f);  // along the line, against grain
      } else if (out[x]) {
        a[x] = mask.at<uint8_t>(y, x) ? 1.0f : 0.0f;
      }
    }
  }
  return alpha;
}

// The backdrop as it is, where the quadratic surface is only its outline (a
// sweep's floor falls off towards the camera): the picture smoothed over the
// backdrop alone, carried across the object from around it, coarse to fine.
cv::Mat BackdropAround(const cv::Mat& picture, const cv::Mat& mask, const cv::Mat& surface, double finest = 4.0) {
  cv::Mat grown, weight;
  cv::dilate(mask, grown, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(9, 9)));
  cv::Mat(~grown).convertTo(weight, CV_32F, 1.0 / 255);
  // Where the wide estimate has too little backdrop around it, the surface fills in.
  cv::Mat estimate = surface.clone();
  const cv::Mat weighted = Weighted(picture, weight);
  for (double sigma : {picture.cols / 8.0, picture.cols / 32.0, finest}) {
    // A wide blur at a fraction of the size, each pixel then read back smoothly: the same light, far cheaper.
    const double shrink = std::max(2.0, sigma / 3);
    const cv::Size small(std::max(1, static_cast<int>(picture.cols / shrink)), std::max(1, static_cast<int>(picture.rows / shrink)));
    cv::Mat spread, w;
    cv::resize(weighted, spread, small, 0, 0, cv::INTER_AREA);
    cv::resize(weight, w, small, 0, 0, cv::INTER_AREA);
    cv::GaussianBlur(spread, spread, cv::Size(), sigma / shrink);
    cv::GaussianBlur(w, w, cv::Size(), sigma / shrink);
    cv::resize(spread, spread, picture.size(), 0, 0, cv::INTER_LINEAR);
    cv::resize(w, w, picture.size(), 0, 0, cv::INTER_LINEAR);
    for (int y = 0; y < picture.rows; ++y) {
      const cv::Vec3f* s = spread.ptr<cv::Vec3f>(y);
      const float* k = w.ptr<float>(y);
      cv::Vec3f* e = estimate.ptr<cv::Vec3f>(y);
      for (int x = 0; x < picture.cols; ++x)
        if (k[x] > 0.05f) e[x] = s[x] / k[x];  // finer scales win where they see enough backdrop
    }
  }
  return estimate;
}

// The colour distance of every pixel from `backdrop`, lightly smoothed against grain.
cv::Mat DistanceFrom(const cv::Mat& picture, const cv::Mat& backdrop) {
  cv::Mat distance(picture.size(), CV_32F);
  for (int y = 0; y < picture.rows; ++y) {
    const cv::Vec3f* p = picture.ptr<cv::Vec3f>(y);
    const cv::Vec3f* b = backdrop.ptr<cv::Vec3f>(y);
    float* d = distance.ptr<float>(y);
    for (int x = 0; x < picture.cols; ++x) {
      const cv::Vec3f e = p[x] - b[x];
      d[x] = std::sqrt(e.dot(e));
    }
  }
  cv::GaussianBlur(distance, distance, cv::Size(5, 5), 1.0);
  return distance;
}

// The new backdrop, its shadow `k` of the old one's (`shade`: -1..0, the share
// of light the shadow takes), with the old backdrop's share of each edge pixel
// exchanged for the new one's.
void Composite(cv::Mat& frame, const cv::Mat& picture, const cv::Mat& surface, const cv::Mat& alpha,
               const cv::Mat& shade, float k, const TBackdropSetting& setting) {
  const cv::Vec3f colour(setting.blue, setting.green, setting.red);
  for (int y = 0; y < frame.rows; ++y) {
    cv::Vec3b* out = frame.ptr<cv::Vec3b>(y);
    const cv::Vec3f* in = picture.ptr<cv::Vec3f>(y);
    const cv::Vec3f* old = surface.ptr<cv::Vec3f>(y);
    const float* a = alpha.ptr<float>(y);
    const float* s = shade.ptr<float>(y);
    for (int x = 0; x < frame.cols; ++x) {
      const cv::Vec3f backdrop = colour * (1.0f + k * std::max(-1.0f, s[x]));
      const cv::Vec3f v = a[x] <= 0 ? backdrop : in[x] + (1 - a[x]) * (backdrop - old[x]);
      for (int c = 0; c < 3; ++c) out[x][c] = cv::saturate_cast<uint8_t>(v[c]);
    }
  }
}

// No backdrop at all: each pixel's object colour with the old backdrop taken
// out of it (p = a·F + (1 − a)·B), and the shadow `k` of its darkness as a
// veil of black, laid under the object: alpha a + (1 − a)·shadow.
void Unmix(cv::Mat& frame, const cv::Mat& picture, const cv::Mat& surface, const cv::Mat& alpha,
           const cv::Mat& shade, float k, cv::Mat* alphaOut) {
  cv::Mat total(frame.size(), CV_8U);
  for (int y = 0; y < frame.rows; ++y) {
    cv::Vec3b* out = frame.ptr<cv::Vec3b>(y);
    uint8_t* t = total.ptr<uint8_t>(y);
    const cv::Vec3f* in = picture.ptr<cv::Vec3f>(y);
    const cv::Vec3f* old = surface.ptr<cv::Vec3f>(y);
    const float* a = alpha.ptr<float>(y);
    const float* s = shade.ptr<float>(y);
    for (int x = 0; x < frame.cols; ++x) {
      const float veil = k * std::clamp(-s[x], 0.0f, 1.0f);
      const float all = a[x] + (1 - a[x]) * veil;
      cv::Vec3f v(0, 0, 0);
      if (a[x] > 0) v = (old[x] + (in[x] - old[x]) / a[x]) * (a[x] / std::max(all, 1e-6f));
      for (int c = 0; c < 3; ++c) out[x][c] = cv::saturate_cast<uint8_t>(v[c]);
      t[x] = cv::saturate_cast<uint8_t>(all * 255);
    }
  }
  if (alphaOut) *alphaOut = std::move(total);
}

// What the key works from: the frame in floating point, the backdrop behind
// every pixel, and the object's mask against it.
struct TFound {
  cv::Mat picture, surface, mask;
};

// The backdrop worked out from the frame alone: the fitted surface, then the
// backdrop as seen around the object.
bool FromFrame(const cv::Mat& frame, TFound& found, TKeyDoubt& doubt) {
  TBackdropModel model;
  // Most of the border must be one smooth backdrop (the product may touch it here and there).
  if (frame.cols < 16 || frame.rows < 16 || !model.Fit(frame, true) || model.BorderFit() < 0.6) {
    doubt = TKeyDoubt::NoBackdrop;
    return false;
  }
  cv::Mat distance = model.DistanceMap(frame);
  const float level = model.Threshold(distance);
  cv::Mat picture, surface = model.Surface();
  frame.convertTo(picture, CV_32FC3);
  // Twice over: the backdrop as seen around the object, and the object against
  // it. The backdrop is smooth: a frame of some size works it out at half the
  // size, then the object is found against it at full size once.
  const bool halve = frame.cols >= 400 && frame.rows >= 300;
  cv::Mat work = picture, plain = surface;
  if (halve) {
    cv::resize(picture, work, cv::Size(), 0.5, 0.5, cv::INTER_AREA);
    cv::resize(surface, plain, work.size(), 0, 0, cv::INTER_AREA);
    cv::resize(distance, distance, work.size(), 0, 0, cv::INTER_AREA);
  }
  // At half the size a soft shadow's and the sweep's shading stand out less from
  // grain, yet more than the level: a stricter one keeps them in the backdrop's estimate.
  const float estimating = halve ? 1.2f * level : level;
  cv::Mat mask = ObjectMask(distance, estimating);
  for (int round = 0; round < 2; ++round) {
    surface = BackdropAround(work, mask, plain, halve ? 2.0 : 4.0);
    distance = DistanceFrom(work, surface);
    mask = ObjectMask(distance, estimating);
  }
  if (halve) {
    cv::resize(surface, surface, picture.size(), 0, 0, cv::INTER_LINEAR);
    distance = DistanceFrom(picture, surface);
    mask = ObjectMask(distance, level);
  }
  found = {picture, surface, mask};
  return true;
}

// Per channel, the median ratio of the frame to the reference over `where`:
// the light of the frame against the light the reference was shot in.
cv::Vec3f ExposureOf(const cv::Mat& picture, const cv::Mat& reference, const cv::Mat& where) {
  const int step = std::max(1, static_cast<int>(picture.total() / 100000));
  std::vector<float> ratios[3];
  for (int k = 0; k < static_cast<int>(picture.total()); k += step) {
    const int y = k / picture.cols, x = k % picture.cols;
    if (!where.at<uint8_t>(y, x)) continue;
    const cv::Vec3f p = picture.at<cv::Vec3f>(y, x), r = reference.at<cv::Vec3f>(y, x);
    for (int c = 0; c < 3; ++c)
      if (r[c] >= 8 && p[c] >= 8 && p[c] <= 247) ratios[c].push_back(p[c] / r[c]);
  }
  cv::Vec3f gain(1, 1, 1);
  for (int c = 0; c < 3; ++c)
    if (ratios[c].size() >= 100) gain[c] = std::clamp(Median(ratios[c], 1.0f), 0.5f, 2.0f);
  return gain;
}

// The frame's edges: mostly backdrop, where a product may touch them here and there.
cv::Mat EdgeBand(cv::Size size) {
  const int band = std::max(2, std::min(size.width, size.height) / 40);
  cv::Mat edges(size, CV_8U, cv::Scalar(255));
  edges(cv::Rect(band, band, size.width - 2 * band, size.height - 2 * band)).setTo(0);
  return edges;
}

// The level above which a distance from the reference is no longer grain: well
// over what the frame's edges typically show.
float ReferenceLevel(const cv::Mat& distance) {
  std::vector<float> values;
  const cv::Mat edges = EdgeBand(distance.size());
  for (int y = 0; y < distance.rows; ++y)
    for (int x = 0; x < distance.cols; ++x)
      if (edges.at<uint8_t>(y, x)) values.push_back(distance.at<float>(y, x));
  return std::max(6.0f, 3.0f * Median(values, 2.0f));
}

// The backdrop taken from a photo of it empty, shot with the same camera and
// light: the object is whatever differs from it, however like the backdrop its
// colour (white on white), and the frame's own exposure is followed.
bool FromReference(const cv::Mat& frame, const cv::Mat& reference, TFound& found, TKeyDoubt& doubt) {
  if (frame.cols < 16 || frame.rows < 16) {
    doubt = TKeyDoubt::FrameTooSmall;
    return false;
  }
  cv::Mat picture, surface;
  frame.convertTo(picture, CV_32FC3);
  reference.convertTo(surface, CV_32FC3);
  if (surface.size() != picture.size()) cv::resize(surface, surface, picture.size(), 0, 0, cv::INTER_LINEAR);
  const auto lit = [&](const cv::Mat& where) {
    const cv::Vec3f g = ExposureOf(picture, surface, where);
    cv::Mat out;
    cv::multiply(surface, cv::Scalar(g[0], g[1], g[2]), out);
    return out;
  };
  cv::Mat mask, scaled = lit(EdgeBand(picture.size()));
  for (int round = 0; round < 2; ++round) {
    cv::Mat distance = DistanceFrom(picture, scaled);
    mask = ObjectMask(distance, ReferenceLevel(distance));
    // The light again, from the backdrop alone (the object and its surroundings left out).
    cv::Mat open;
    cv::dilate(mask, open, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(15, 15)));
    scaled = lit(~open);
  }
  const cv::Mat distance = DistanceFrom(picture, scaled);
  found = {picture, scaled, ObjectMask(distance, ReferenceLevel(distance))};
  return true;
}

}  // namespace

const char* KeyDoubtText(TKeyDoubt doubt) {
  switch (doubt) {
    case TKeyDoubt::FrameTooSmall: return "the frame is too small";
    case TKeyDoubt::NoBackdrop: return "no backdrop found at the frame's edges";
    case TKeyDoubt::NoObject: return "no object stands out from the backdrop";
    case TKeyDoubt::FillsFrame: return "the object fills the frame";
    case TKeyDoubt::SmallObject: return "the object is very small in the frame";
    case TKeyDoubt::LikeBackdrop: return "the object is mostly the backdrop's own colour (white on white?): its outline may take in its shadow";
    case TKeyDoubt::None: break;
  }
  return "";
}

namespace {

TBackdropKey Key(cv::Mat& frame, const TBackdropSetting& setting, const cv::Vec3d& gain, cv::Mat* alphaOut,
                 const cv::Mat& reference) {
  TBackdropKey result;
  ApplyGain(frame, gain);
  if (setting.mode == TBackdropSetting::Mode::Keep) return result;
  TFound found;
  if (!(reference.empty() ? FromFrame(frame, found, result.reason) : FromReference(frame, reference, found, result.reason)))
    return result;
  const cv::Mat& picture = found.picture;
  const cv::Mat& surface = found.surface;
  cv::Mat& mask = found.mask;
  // A cast shadow is the backdrop's, however dark: the shadow setting decides what it becomes.
  mask &= ~ShadowParts(mask, picture, surface);
  result.objectShare = cv::countNonZero(mask) / static_cast<double>(mask.total());
  if (result.objectShare < 0.002) {
    result.reason = TKeyDoubt::NoObject;
    return result;
  }
  if (result.objectShare > 0.9) {
    result.reason = TKeyDoubt::FillsFrame;
    return result;
  }
  const TEdgeBand band = EdgeBandOf(mask);
  const cv::Mat behind = BackdropBehind(band, picture, surface);
  const cv::Mat alpha = Alpha(mask, band, picture, behind);
  // The shadow: how much darker than its surface the backdrop is, smoothed over
  // the backdrop alone (so grain is not kept, nor the object's own darkness).
  cv::Mat residual, surfaceLum, open, shade;
  cv::cvtColor(picture - surface, residual, cv::COLOR_BGR2GRAY);
  cv::Mat(~band.outer).convertTo(open, CV_32F, 1.0 / 255);
  cv::Mat spread, weight;
  cv::GaussianBlur(residual.mul(open), spread, cv::Size(), 4.0);
  cv::GaussianBlur(open, weight, cv::Size(), 4.0);
  residual = spread / cv::max(weight, 1e-3);
  cv::cvtColor(surface, surfaceLum, cv::COLOR_BGR2GRAY);
  shade = cv::min(residual, 0.0) / cv::max(surfaceLum, 1.0);  // -1..0: the share of light the shadow takes
  const double k = setting.shadow == TBackdropSetting::Shadow::Keep ? 1.0
                   : setting.shadow == TBackdropSetting::Shadow::Soften ? 0.5 : 0.0;
  if (setting.mode == TBackdropSetting::Mode::Transparent) {
    Unmix(frame, picture, behind, alpha, shade, static_cast<float>(k), alphaOut);
  } else {
    Composite(frame, picture, behind, alpha, shade, static_cast<float>(k), setting);
    if (alphaOut) alpha.convertTo(*alphaOut, CV_8U, 255);
  }
  result.keyed = true;
  if (result.objectShare < 0.01) result.reason = TKeyDoubt::SmallObject;
  else if (BackdropColoured(mask, picture, surface) > 0.6) result.reason = TKeyDoubt::LikeBackdrop;
  return result;
}

}  // namespace

TBackdropKey KeyBackdrop(cv::Mat& frame, const TBackdropSetting& setting, const cv::Vec3d& gain, cv::Mat* alphaOut,
                         const cv::Mat& reference) {
  TBackdropKey result = Key(frame, setting, gain, alphaOut, reference);
  result.doubt = KeyDoubtText(result.reason);
  return result;
}

namespace {

// From each picture's backdrop surface against the series' median (pictures of differing sizes).
std::vector<cv::Vec3d> GainsFromSurfaces(const std::vector<cv::Mat>& pictures) {
  std::vector<cv::Vec3d> own(pictures.size(), cv::Vec3d(0, 0, 0));
  std::vector<bool> found(pictures.size(), false);
  std::vector<float> channel[3];
  for (size_t i = 0; i < pictures.size(); ++i) {
    TBackdropModel model;
    if (pictures[i].empty() || !model.Fit(pictures[i])) continue;
    const cv::Scalar mean = cv::mean(model.Surface());
    own[i] = {mean[0], mean[1], mean[2]};
    found[i] = own[i][0] > 1 && own[i][1] > 1 && own[i][2] > 1;
    if (found[i])
      for (int c = 0; c < 3; ++c) channel[c].push_back(static_cast<float>(own[i][c]));
  }
  std::vector<cv::Vec3d> gains(pictures.size(), cv::Vec3d(1, 1, 1));
  if (channel[0].empty()) return gains;
  cv::Vec3d target;
  for (int c = 0; c < 3; ++c) target[c] = Median(channel[c], 1.0f);
  for (size_t i = 0; i < pictures.size(); ++i)
    if (found[i])
      for (int c = 0; c < 3; ++c) gains[i][c] = std::clamp(target[c] / own[i][c], 0.5, 2.0);
  return gains;
}

// Levels that tell a picture's light: above black, and short of white by a
// few levels of grain (a value there may be white clipped).
constexpr int kDark = 8, kBlown = 250;

// Whether a picture's value, at the level it should have, is clear of black
// and of white by more than grain reaches: by default 10 levels short of the
// blown level, as far as a photo's own grain reaches before the picture is
// made smaller from it (a clipped grain leans the smaller picture dark).
bool Clear(double expected, double shortOfWhite = 10) { return expected >= 2 * kDark && expected <= kBlown - shortOfWhite; }

// The mean of the middle half: steady against grain and against the few
// values a passing product takes away. Partitioned, not sorted.
float MiddleMean(std::vector<float>& values) {
  const size_t n = values.size();
  const auto from = values.begin() + static_cast<std::ptrdiff_t>(n / 4), to = values.end() - static_cast<std::ptrdiff_t>(n / 4);
  std::nth_element(values.begin(), from, values.end());
  std::nth_element(from, to, values.end());
  float sum = 0;
  for (auto q = from; q != to; ++q) sum += *q;
  return sum / static_cast<float>(to - from);
}

// A series of pictures of one size, sampled on a grid, with the series'
// reference level at each sample and channel: the mean of the middle half,
// never one picture's own value (the turning product makes each picture the
// median of some pixels). Only the reference is kept: the pictures' own
// values are read again, so a long series costs no more memory.
class TSampledSeries {
 public:
  explicit TSampledSeries(const std::vector<cv::Mat>& pictures)
      : pictures_(pictures), cols_(pictures.front().cols),
        step_(std::max(1, (pictures.front().rows * cols_) / 200000)),
        samples_(static_cast<size_t>((pictures.front().rows * cols_ + step_ - 1) / step_)), reference_(samples_ * 3, 0.0f),
        level_(samples_ * 3, 0.0f) {
    Refer(std::vector<cv::Vec3d>(pictures.size(), cv::Vec3d(1, 1, 1)));
  }
  // The reference of the pictures evened by `gains` (NaN: a picture whose
  // gain is not known, which tells nothing). Of pictures whose
  // exposures differ, the middle half takes the brightest of the darker ones
  // and the darkest of the brighter ones, each picked by its grain, which
  // leans their gains; once evened, which picture is left out is grain's
  // choice alone, alike either way. And a picture tells a sample only where
  // its level should be clear of black and white (`Clear`): one kept where
  // its value is not clipped is one where grain took it down, and would lean
  // the reference dark. Where fewer than half the pictures tell it, 0.
  void Refer(const std::vector<cv::Vec3d>& gains) {
    const size_t n = pictures_.size(), least = std::max<size_t>(3, (n + 1) / 2);
    std::fill(reference_.begin(), reference_.end(), 0.0f);
    ForEachSample([&](size_t s, std::vector<float>& values) {
      for (int c = 0; c < 3; ++c) {
        values.clear();
        for (size_t i = 0; i < n; ++i)
          if (std::isfinite(gains[i][c])) values.push_back(static_cast<float>(Value(i, s, c) * gains[i][c]));
        if (values.size() < least) continue;
        const auto half = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
        std::nth_element(values.begin(), half, values.end());
        const double rough = *half;
        values.clear();
        for (size_t i = 0; i < n; ++i)
          if (Clear(rough / gains[i][c])) values.push_back(static_cast<float>(Value(i, s, c) * gains[i][c]));
        if (values.size() >= least) reference_[s * 3 + static_cast<size_t>(c)] = MiddleMean(values);
      }
    });
    // The level the samples about each have, for telling whether a picture's
    // value there is clear: a sample's own reference holds the picture's own
    // grain, and taking samples by it would take that grain with them.
    ForEachSample([&](size_t s, std::vector<float>&) {
      for (size_t c = 0; c < 3; ++c) {
        float sum = 0;
        int count = 0;
        for (size_t t = s >= 3 ? s - 3 : 0; t <= std::min(samples_ - 1, s + 3); ++t)
          if (reference_[t * 3 + c] > 0) sum += reference_[t * 3 + c], ++count;
        level_[s * 3 + c] = reference_[s * 3 + c] > 0 && count > 0 ? sum / static_cast<float>(count) : 0.0f;
      }
    });
  }
  size_t Pictures() const { return pictures_.size(); }
  size_t Samples() const { return samples_; }
  uint8_t Value(size_t picture, size_t sample, int c) const { return Pixel(picture, sample)[c]; }
  const uint8_t* Pixel(size_t picture, size_t sample) const {
    const int k = static_cast<int>(sample) * step_;
    return pictures_[picture].ptr<uint8_t>(k / cols_) + 3 * (k % cols_);
  }
  float Reference(size_t sample, int c) const { return reference_[sample * 3 + static_cast<size_t>(c)]; }
  float Level(size_t sample, int c) const { return level_[sample * 3 + static_cast<size_t>(c)]; }
  // work(sample, scratch) for every sample, on a few threads, a chunk at a time.
  template <typename F>
  void ForEachSample(F&& work) const {
    constexpr size_t kChunk = 4096;
    ForEachOnThreads(samples_ / kChunk + 1, 4, [&](size_t chunk) {
      std::vector<float> scratch;
      for (size_t s = chunk * kChunk; s < std::min(samples_, (chunk + 1) * kChunk); ++s) work(s, scratch);
      return true;
    });
  }

 private:
  const std::vector<cv::Mat>& pictures_;
  int cols_, step_;
  size_t samples_;
  std::vector<float> reference_, level_;
};

bool Usable(float reference, uint8_t value) {
  return reference >= kDark && reference <= kBlown && value >= kDark && value <= kBlown;
}

// The samples a gain is taken over: per sample, a bit for each channel.
using TChannelBits = std::vector<uint8_t>;

// Each picture's gain over the channels `channels` (bits) pooled: exposure is
// one gain for every channel, and a channel blown in a picture leaves the
// others to tell it. Over the samples `kept` holds (all when empty); NaN
// where fewer than `least` tell the picture. The still backdrop's pixels share
// one ratio while the turning product and its shadow scatter theirs: the most
// common ratio, then the ratio of the sums of the pixels near it, which whole
// levels do not round.
std::vector<double> PooledGains(const TSampledSeries& series, uint8_t channels, const TChannelBits& kept, size_t least,
                                double shortOfWhite = 10) {
  const size_t n = series.Pictures(), samples = series.Samples();
  const auto keeps = [&](size_t s, int c) {
    return (channels >> c & 1) && (kept.empty() || (kept[s] >> c & 1));
  };
  std::vector<double> gains(n, std::numeric_limits<double>::quiet_NaN());
  struct TPair {
    float reference, level;
    float value;
  };
  ForEachOnThreads(n, 4, [&](size_t i) {
    constexpr int bins = 600;
    std::vector<int> histogram(bins, 0);
    std::vector<TPair> pairs;  // read once: the rounds below go over them again and again
    size_t counted = 0;
    for (size_t s = 0; s < samples; ++s) {
      const uint8_t* pixel = series.Pixel(i, s);
      for (int c = 0; c < 3; ++c) {
        if (!keeps(s, c)) continue;
        const float m = series.Reference(s, c);
        const uint8_t v = pixel[c];
        if (m >= kDark && v != 0 && v != 255) pairs.push_back({m, series.Level(s, c), static_cast<float>(v)});
        if (!Usable(m, v)) continue;
        ++counted;
        const float r = m / v;
        if (r > 0.5f && r < 2.0f) ++histogram[static_cast<size_t>((r - 0.5) / 1.5 * bins)];
      }
    }
    if (counted < least) return true;
    int peak = 0, best = -1;
    for (int b = 1; b + 1 < bins; ++b) {
      const int around = histogram[static_cast<size_t>(b - 1)] + histogram[static_cast<size_t>(b)] + histogram[static_cast<size_t>(b + 1)];
      if (around > best) best = around, peak = b;
    }
    double typical = 0.5 + (peak + 0.5) * 1.5 / bins;
    // The window about the ratio found, again about the ratio it gives, until
    // it settles: a window off its middle by part of a bin would lean the
    // answer. Its width follows the series' level, not the picture's own
    // value: a width that grew with the value would keep more of the pixels
    // grain brightened, and lean the gain down, the more the darker the
    // picture. The pixels are taken by the level they should have in this
    // picture (`Clear`), not by the one grain gave them.
    for (int round = 0; round < 16; ++round) {
      double sm = 0, sv = 0;
      size_t telling = 0;
      for (const TPair& p : pairs) {
        if (!Clear(p.level / typical, shortOfWhite)) continue;
        ++telling;
        if (std::abs(p.reference - typical * p.value) < 0.015 * p.reference) sm += p.reference, sv += p.value;
      }
      if (round == 0 && telling < least) return true;  // once the answer moves, it keeps what it found
      if (sv <= 0) break;
      const double settled = typical;
      typical = sm / sv;
      if (std::abs(typical - settled) < 1e-5 * settled) break;
    }
    gains[i] = std::clamp(typical, 0.5, 2.0);
    return true;
  });
  return gains;
}

// The samples that stay still once evened by `gains`, as bits per channel:
// per channel, how far a sample typically strays from the series in the
// pictures that tell it (three in four must agree: a shadow that passes now
// and then does not unseat a pixel), then within three times what grain alone
// leaves the stillest, in every channel the sample tells (two at least). A
// channel whose first answer came from the product, which a part of the
// product then agrees with, so cannot vouch for itself.
TChannelBits StillSamples(const TSampledSeries& series, const std::vector<cv::Vec3d>& gains) {
  const size_t n = series.Pictures(), samples = series.Samples();
  std::vector<float> stillness(samples * 3, std::numeric_limits<float>::infinity());
  series.ForEachSample([&](size_t s, std::vector<float>& off) {
    for (int c = 0; c < 3; ++c) {
      const float m = series.Reference(s, c);
      if (m < kDark) continue;
      off.clear();
      for (size_t i = 0; i < n; ++i)
        if (Clear(series.Level(s, c) / gains[i][c]))
          off.push_back(std::abs(static_cast<float>(series.Value(i, s, c) * gains[i][c]) / m - 1.0f));
      if (off.size() < 3) continue;
      const auto at = off.begin() + static_cast<std::ptrdiff_t>(off.size() * 3 / 4);
      std::nth_element(off.begin(), at, off.end());
      stillness[s * 3 + static_cast<size_t>(c)] = *at;
    }
  });
  std::vector<float> finite;
  for (float v : stillness)
    if (std::isfinite(v)) finite.push_back(v);
  if (finite.size() < 300) return TChannelBits(samples, 0);
  const auto few = finite.begin() + static_cast<std::ptrdiff_t>(finite.size() / 20);
  std::nth_element(finite.begin(), few, finite.end());
  // A backdrop that stands still strays by grain alone, well under 1 % of its
  // level. Where even the stillest twentieth strays more, nothing is still
  // (a blown sweep: what is left is the turning product, and a band or a
  // pattern round it that looks alike from face to face); evening by it would
  // make the product flicker more, not less.
  if (*few > 0.02f) return TChannelBits(samples, 0);
  const float bound = 3 * std::max(*few, 0.002f);
  TChannelBits still(samples, 0);
  for (size_t s = 0; s < samples; ++s) {
    int telling = 0, within = 0;
    uint8_t bits = 0;
    for (int c = 0; c < 3; ++c) {
      const float v = stillness[s * 3 + static_cast<size_t>(c)];
      if (std::isfinite(v)) ++telling, bits |= static_cast<uint8_t>(1 << c);
      within += v <= bound;
    }
    still[s] = telling >= 2 && within == telling ? bits : 0;
  }
  return still;
}

// Each picture's exposure over the still samples. A picture so bright that
// too few of them are clear of white by the usual margin takes those nearer
// white: grain clipped before the picture was made smaller leans them by a
// few tenths of a percent, where the product's answer is off by several. A
// picture none tells (its still backdrop blown white all over) is given the
// series' usual gain and put in `untold`: the answer from every sample is
// then the turning product's, right in one series and off by as much as the
// flicker in the next. Empty when no picture is told.
std::vector<double> StillExposure(const TSampledSeries& series, const TChannelBits& still, std::vector<size_t>& untold) {
  std::vector<double> exposure = PooledGains(series, 7, still, 300);
  const auto unknown = [](double g) { return std::isnan(g); };
  if (std::any_of(exposure.begin(), exposure.end(), unknown)) {
    const std::vector<double> nearer = PooledGains(series, 7, still, 300, 4);
    for (size_t i = 0; i < exposure.size(); ++i)
      if (unknown(exposure[i])) exposure[i] = nearer[i];
  }
  std::vector<float> usual;
  for (size_t i = 0; i < exposure.size(); ++i)
    if (unknown(exposure[i])) untold.push_back(i);
    else usual.push_back(static_cast<float>(exposure[i]));
  if (usual.empty()) return {};
  for (size_t i : untold) exposure[i] = Median(usual, 1.0f);
  return exposure;
}

}  // namespace

std::vector<cv::Vec3d> EvenLightGains(const std::vector<cv::Mat>& pictures, TEvenLightReport* report) {
  // A turntable's camera stands still: pixel by pixel, the series' middle is
  // its light as it should be, and each picture's gain is its pixels' typical
  // ratio to it, left out where either is near black or clipped white (a
  // blown sweep tells nothing of the exposure).
  const bool sameSize = !pictures.empty() && std::all_of(pictures.begin(), pictures.end(), [&](const cv::Mat& p) {
    return !p.empty() && p.size() == pictures.front().size() && p.type() == CV_8UC3;
  });
  TEvenLightReport ignored;
  TEvenLightReport& told = report ? *report : ignored;
  told = {};
  if (!sameSize || pictures.size() < 3) {
    std::vector<cv::Vec3d> gains = GainsFromSurfaces(pictures);
    told.anything = std::any_of(gains.begin(), gains.end(), [](const cv::Vec3d& g) { return g != cv::Vec3d(1, 1, 1); });
    return gains;
  }
  TSampledSeries series(pictures);
  const size_t n = pictures.size();
  std::vector<cv::Vec3d> gains(n, cv::Vec3d(1, 1, 1));
  const auto take = [&](const std::vector<double>& own, int c) {
    for (size_t i = 0; i < n; ++i)
      if (!std::isnan(own[i])) gains[i][c] = own[i];
  };
  const auto nothing = [&] {
    told = {false, {}};
    return std::vector<cv::Vec3d>(n, cv::Vec3d(1, 1, 1));
  };
  // The exposure first, one gain a picture over every channel, then again
  // with the pictures evened by it. A picture none of whose samples is clear
  // (a bright frame on a near-white sweep) stays unknown, and tells nothing
  // of the others' reference or of which samples stand still.
  for (int round = 0; round < 2; ++round) {
    if (round > 0) series.Refer(gains);
    const std::vector<double> own = PooledGains(series, 7, {}, 100);
    for (size_t i = 0; i < n; ++i) gains[i] = cv::Vec3d(own[i], own[i], own[i]);
  }
  if (std::none_of(gains.begin(), gains.end(), [](const cv::Vec3d& g) { return std::isfinite(g[0]); })) return nothing();
  // Then over the still samples alone: the exposure, then each channel's own
  // (the white balance), each picture over the samples it tells. A channel a
  // picture tells too few of (its backdrop blown there: a near-white sweep, a
  // warm light) would have its most common ratio from the product; it keeps
  // the exposure. With no still samples at all, nothing is evened.
  series.Refer(gains);
  const TChannelBits still = StillSamples(series, gains);
  if (std::none_of(still.begin(), still.end(), [](uint8_t b) { return b != 0; })) return nothing();
  const std::vector<double> exposure = StillExposure(series, still, told.untold);
  if (exposure.empty()) return nothing();
  for (int c = 0; c < 3; ++c) take(exposure, c);
  for (int c = 0; c < 3; ++c) take(PooledGains(series, static_cast<uint8_t>(1 << c), still, 300), c);
  return gains;
}

}  // namespace kav
