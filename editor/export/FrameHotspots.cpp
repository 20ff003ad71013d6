/*
 * Turns each hotspot's places on the photos into points relative to the trimming box, in
 * ten-thousandths of its width and height. A box without area gives no hotspots at all.
 */
#include "editor/export/FrameHotspots.h"

#include <algorithm>
#include <cmath>

namespace kav {

std::vector<TDescribedHotspot> FrameHotspots(const TProjectState& state, int32_t workWidth, int32_t workHeight) {
  std::vector<TDescribedHotspot> spots;
  const TBandCorners& c = state.corners;
  const double left = std::min(c.p1x, c.p2x) * workWidth, right = std::max(c.p1x, c.p2x) * workWidth;
  const double top = std::min(c.p1y, c.p2y) * workHeight, bottom = std::max(c.p1y, c.p2y) * workHeight;
  if (right - left <= 0 || bottom - top <= 0) return spots;
  for (const THotspot& spot : state.hotspots) {
    TDescribedHotspot described{CleanHotspotLabel(spot.label), SafeHotspotLink(spot.link) ? spot.link : "", {}};
    const auto places = HotspotPlaces(spot, state.photos, state.rowCount);
    for (size_t i = 0; i < places.size(); ++i) {
      if (!places[i]) continue;
      // With the box from 200 to 1000, a point at 600 gives 0.5 and is stored as 5000.
      const double x = (places[i]->x - left) / (right - left), y = (places[i]->y - top) / (bottom - top);
      if (x < 0 || x > 1 || y < 0 || y > 1) continue;
      described.points.push_back({static_cast<int>(i), static_cast<int>(std::lround(x * 10000)),
                                  static_cast<int>(std::lround(y * 10000))});
    }
    // A hotspot with no point inside the box is still added, so the result keeps the order and
    // count of the project's hotspots.
    spots.push_back(std::move(described));
  }
  return spots;
}

}  // namespace kav
