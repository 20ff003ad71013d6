#pragma once
// Where guide lines sit: their normalised scale against the painted work
// bitmap, the limits of a drag, and the release that removes a guide.
#include "common/Rounding.h"

namespace kav {

enum TGuideType { GuideVertical = 0, GuideHorizontal = 1 };

// The painted work bitmap in panel pixels.
struct TGuideArea {
  int left = 0;
  int top = 0;
  int width = 1;
  int height = 1;
};

inline int GuidePositionFromScale(int type, double scale, const TGuideArea& a) {
  return type == GuideHorizontal ? RoundHalfEven(a.height * static_cast<long double>(scale)) + a.top
                                 : RoundHalfEven(a.width * static_cast<long double>(scale)) + a.left;
}

inline double GuideScaleFromPosition(int type, int position, const TGuideArea& a) {
  return type == GuideHorizontal ? static_cast<double>(position - a.top) / a.height
                                 : static_cast<double>(position - a.left) / a.width;
}

// A dragged line stays at least its own thickness inside the panel.
inline int GuideLimitPosition(int position, int thickness, int panelExtent) {
  if (position > panelExtent - thickness) position = panelExtent - thickness;
  if (position < thickness) position = thickness;
  return position;
}

// A guide released over a ruler is removed.
inline bool GuideRemovedOnRelease(int left, int top, const TGuideArea& a) {
  return top < a.top - 3 || left < a.left - 3;
}

}  // namespace kav
