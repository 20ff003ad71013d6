#pragma once
// The backdrop as a smooth colour surface (a quadratic in x and y per
// channel), fitted to the picture's border so that a gradient or a paper sweep
// is backdrop too. Border pixels that do not fit (the object or the turntable
// touching the edge) are left out of the fit, twice over. The alignment finds
// the object by its distance from it; the backdrop export keys the object out by it.
#include <opencv2/core.hpp>
#include <vector>

namespace kav {

class TBackdropModel {
 public:
  static constexpr int Terms = 6;

  // `picture` is 8-bit, three channels; false when too little of its border
  // fits. The bottom border is left out unless `bottomToo` (in a turntable
  // photo it is mostly table or plate; a sweep runs on under the product).
  bool Fit(const cv::Mat& picture, bool bottomToo = false);
  // Fitted again to the whole picture away from `standsOut` (8-bit, the
  // picture's size, set where the picture stands out from the surface so far).
  // From the border alone the middle is where the surface reaches, not where
  // it was fitted: a lamp on the sweep, or a lens that darkens the corners in
  // other than a quadratic's way, leaves the middle lighter than it. The
  // threshold stays the border's. False, the surface as it was, when under a
  // quarter of the picture is left to fit.
  bool FitAround(const cv::Mat& picture, const cv::Mat& standsOut);
  // Every pixel's colour distance from the backdrop, lightly smoothed against grain.
  cv::Mat DistanceMap(const cv::Mat& picture) const;
  // The level above which a smoothed distance is no longer backdrop: well over
  // what grain and compression leave on the backdrop's border.
  float Threshold(const cv::Mat& distance) const;
  // The backdrop's colour at a pixel, per channel in the picture's order.
  cv::Vec3d ColourAt(int x, int y) const;
  // The backdrop's own picture: the surface at every pixel (CV_32FC3).
  cv::Mat Surface() const;
  // The share of the border the surface fits: low when the edges are no plain backdrop.
  double BorderFit() const;

 private:
  static double Coordinate(int i, int size) { return (i + 0.5) / size - 0.5; }
  static void Row(double u, double v, double* terms) {
    terms[0] = 1, terms[1] = u, terms[2] = v, terms[3] = u * u, terms[4] = u * v, terms[5] = v * v;
  }
  bool Solve(const cv::Mat& picture, const std::vector<cv::Point>& points, const std::vector<bool>& use);
  // Fits to `use`, then again to the points within a few times the inliers' usual distance, three times.
  bool Refine(const cv::Mat& picture, const std::vector<cv::Point>& points, std::vector<bool>& use);
  double Distance(const cv::Mat& picture, int x, int y) const;

  int width_ = 0, height_ = 0;
  double coefficients_[3][Terms] = {};
  std::vector<cv::Point> border_;
  std::vector<bool> borderUse_;
};

}  // namespace kav
