#pragma once
// Which photos' masks the backdrop key doubts, before anything is exported:
// each photo's box keyed at work scale as the export would key its frame, and
// the series read for an outline whose size jumps off the course the others
// take round the turn (a shadow or a strip of backdrop taken for the product, or part
// of the product lost).
#include <atomic>
#include <functional>
#include <vector>

#include <opencv2/core.hpp>

#include "editor/export/BackdropKey.h"

namespace kav {

struct TMaskVerdict {
  TKeyDoubt reason = TKeyDoubt::None;  // the key's own doubt
  bool jumps = false;                  // the outline's size jumps off the others' course
  double share = 0;                    // the product's share of the box
  bool Doubtful() const { return reason != TKeyDoubt::None || jumps; }
};

// The boxes in the turn's order (8-bit BGR); `reference` the empty backdrop cut
// as the boxes are, or none. A backdrop kept as shot is checked as white.
// Stops early (the rest left unchecked) when `cancel` is set.
std::vector<TMaskVerdict> CheckMasks(const std::vector<cv::Mat>& boxes, const TBackdropSetting& setting,
                                     const cv::Mat& reference, const std::function<void(int done)>& progress,
                                     const std::atomic<bool>* cancel);

// Whether each share jumps: off by more than a quarter from what the others
// say at its place in the turn (their smooth course round it, fitted without
// it). A turn of fewer than 16 photos with a product says nothing.
std::vector<bool> ShareJumps(const std::vector<double>& shares);

}  // namespace kav
