#pragma once
// The camera's own movement over a turntable series, measured from the object
// as it turns, for a bare backdrop where nothing still tells it. Points on the
// object are followed from photo to photo; every point turns about one upright
// axis by the same step each photo, seen by one camera from above, so a fit of
// that turn (the points, the camera's height and lens, and each photo's shift)
// tells where the axis stands in each photo. Only a camera circling the axis
// once a turn, in step with it, is told weakly (by the points' rise and fall as
// they come near); a camera on a stand does not do that, so the path is taken
// without such a circling, its drift and shake kept. Pure computation: no
// project, no window.
#include <functional>
#include <vector>

#include "common/Bitmap24.h"
#include "common/Bitmap8.h"
#include "editor/workarea/StillCamera.h"

namespace kav {

struct TTurningCamera {
  std::vector<TCameraShift> shifts;  // where the axis stands in each photo, against the series' mean, work pixels
  double errorX = 1e9, errorY = 1e9;  // the error of one shift, work pixels: half what two halves of the points tell apart
  double elevationDegrees = 0;       // the camera's look down onto the table
  int points = 0;                    // followed on the object and kept by the fit
  bool UsableX() const;
  bool UsableY() const;
};

// `boxes`: where the object is in any photo (its outline's box), work pixels.
// `heights`: each photo's vertical shift where the still parts told it (none:
// the fit finds it too), each to within `heightsError` work px (0: exactly, and
// the turn then tells nothing of the height). `standsOut`: where each photo
// stands out from its backdrop, as the object was measured (none: found here).
// The turn is taken as one turn in equal steps, in the photos' order.
TTurningCamera MeasureTurningCamera(const std::vector<const Bitmap24*>& pictures, const std::vector<TMovingBox>& boxes,
                                    const std::vector<double>& heights, double heightsError = 0,
                                    const std::vector<Bitmap8>& standsOut = {},
                                    const std::function<bool()>& cancelled = {});

// A camera's path (one shift a photo, round the turn) without a once-a-turn
// circling, its drift across the turn kept, fitted to the photos `use` keeps
// (all when none); `error` (if given): what the shake's own share of such a
// circling leaves per photo.
std::vector<double> WithoutCircling(std::vector<double> path, double* error, const std::vector<char>* use = nullptr);

}  // namespace kav
