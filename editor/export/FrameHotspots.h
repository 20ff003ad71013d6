#pragma once
// The project's hotspots as an export describes them: on each frame, where the
// point is within the frame (the trimming box over the aligned photo).
#include <cstdint>
#include <vector>

#include "editor/project/ProjectState.h"
#include "swf/MovieDescription.h"

namespace kav {

// One frame per photo in the photos' order, the work area `workWidth` ×
// `workHeight`; a point outside the box is not on its frame, and a link that a
// page must not open is left out.
std::vector<TDescribedHotspot> FrameHotspots(const TProjectState& state, int32_t workWidth, int32_t workHeight);

}  // namespace kav
