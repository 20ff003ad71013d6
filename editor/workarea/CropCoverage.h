#pragma once
// Which trimming box keeps black out of the frames: after alignment the
// photos no longer cover the same part of the work bitmap, and a frame whose
// box reaches past its photo's edge shows black there.
#include <optional>
#include <string>
#include <vector>

#include "editor/items/LayerManagement.h"
#include "editor/workarea/BandGeometry.h"

namespace kav {

// A photo as the work area draws it: at its offset, in work pixels.
struct TPhotoRect {
  std::string name;
  TPoint offset;
  int width = 0, height = 0;
};

std::vector<TPhotoRect> PhotoRects(const TLayerManagement& layers);

// The largest box inside every photo and the work bitmap, as corners; nothing
// when the photos share no area.
std::optional<TBandCorners> CoverageCorners(const std::vector<TPhotoRect>& photos, TWorkSize work);

// The photos whose frame of `corners` would reach past their edge (by more
// than half a work pixel, what the frame's rounding may add).
std::vector<std::string> PhotosWithEdges(const std::vector<TPhotoRect>& photos, TWorkSize work,
                                         const TBandCorners& corners);

}  // namespace kav
