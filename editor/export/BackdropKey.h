#pragma once
// The backdrop export's work on one frame. The object is keyed out by its
// distance from the backdrop: the alignment's fitted colour surface refined
// around the object, or a photo of the empty backdrop where the user has one,
// with a soft edge of a pixel or two where its colour mixes with the
// backdrop's; the backdrop becomes the chosen colour (or none), with the shadow (the
// backdrop's own darkening, smoothed) kept, halved or dropped. At the edge the
// old backdrop's share of each pixel is exchanged for the new one's, so no
// rim of the old colour stays. With even light the frame is first scaled by
// its gain. Pictures are 8-bit BGR, as the bitmaps hold them.
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "editor/project/BackdropSetting.h"

namespace kav {

// Why a key is doubtful or was not made.
enum class TKeyDoubt { None, FrameTooSmall, NoBackdrop, NoObject, FillsFrame, SmallObject, LikeBackdrop };
// In a few words, as the command line tells it.
const char* KeyDoubtText(TKeyDoubt doubt);

struct TBackdropKey {
  bool keyed = false;       // false: the frame is left as it was (apart from its gain)
  TKeyDoubt reason = TKeyDoubt::None;
  std::string doubt;        // the reason in words; empty when there is none
  double objectShare = 0;   // of the frame's pixels
};

// Keys `frame` in place; `alpha` (when given) receives the object's mask,
// 0..255 (transparent: the frame's alpha, the object's and its shadow's).
// `reference`, when given, is the empty backdrop made into a frame as this
// one was: the backdrop is then taken from it, not worked out.
TBackdropKey KeyBackdrop(cv::Mat& frame, const TBackdropSetting& setting, const cv::Vec3d& gain = {1, 1, 1},
                         cv::Mat* alpha = nullptr, const cv::Mat& reference = {});

// What even light could tell: whether anything in the pictures stood still to
// tell their light by (if not, every gain is 1: they keep their light as
// shot), and the pictures it could not tell, their still backdrop blown white
// (they take the series' usual gain: left as shot among the others).
struct TEvenLightReport {
  bool anything = true;
  std::vector<size_t> untold;
};

// Per picture, the gain (per channel) that brings its backdrop to the series'
// median backdrop colour; 1 where no backdrop is found. Gains stay within 0.5..2.
std::vector<cv::Vec3d> EvenLightGains(const std::vector<cv::Mat>& pictures, TEvenLightReport* report = nullptr);

}  // namespace kav
