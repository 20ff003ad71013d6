#pragma once
// The camera's own movement over a turntable series, measured from what does
// not turn, two ways, each direction from the one that tells it better: the
// strips left and right of everything the object covers in any photo (each
// photo's edge profiles there matched against the series' median), and the
// still pixels wherever they are (a plate's rim, a sweep's fold, a body that
// turns in place: each photo registered on them). Both to a fraction of a
// pixel; the two sides of the frame on their own tell how far the answer can
// be trusted. Pure computation: no project, no window.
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

// A camera's path along one direction: each photo's shift, and whether it was told.
struct TCameraPath {
  std::vector<double> shifts;
  std::vector<char> told;
};
TCameraPath PathAlong(const std::vector<TCameraShift>& shifts, bool horizontal);

struct TStillCamera {
  std::vector<TCameraShift> shifts;
  double stillShare = 0;              // of the frame's width, where still parts were looked for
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
