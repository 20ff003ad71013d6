#pragma once
// The camera's own movement over a turntable series, measured from what does
// not turn: the backdrop beside the product (a sweep's curve, a table's edge)
// and the plate's rim and ends, in the strips left and right of everything the
// object covers in any photo. Each photo's edge profiles there are matched
// against the series' median, to a fraction of a pixel; the two strips on
// their own tell how far the answer can be trusted. Pure computation: no
// project, no window.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "common/Bitmap24.h"

namespace kav {

struct TCameraShift {
  bool foundX = false, foundY = false;
  double dx = 0, dy = 0;  // how far the photo's still content lies from the series', work pixels
};

struct TStillCamera {
  std::vector<TCameraShift> shifts;
  double stillShare = 0;              // of the frame's width, the strips beside the object
  double errorX = 1e9, errorY = 1e9;  // the error of one shift, work pixels: half what the two strips tell apart
  // Whether the still parts tell the camera's movement along x (and y) to a
  // small part of a pixel.
  bool UsableX() const;
  bool UsableY() const;
};

// A part of a photo known to move (the object's outline), in work pixels.
struct TMovingBox {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// `boxes`: what is known to move in any photo (none: found from the turn alone).
TStillCamera MeasureStillCamera(const std::vector<const Bitmap24*>& pictures, const std::vector<TMovingBox>& boxes = {},
                                const std::function<bool()>& cancelled = {});

}  // namespace kav
