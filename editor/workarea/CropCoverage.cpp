/*
 * Intersects the photos' rectangles in work pixels to get a trimming box that all of them fill,
 * and names the photos that a given box would overrun.
 */
#include "editor/workarea/CropCoverage.h"

#include <algorithm>

namespace kav {

std::vector<TPhotoRect> PhotoRects(const TLayerManagement& layers) {
  std::vector<TPhotoRect> rects;
  for (int i = 0; i < layers.Count(); ++i) {
    const TLayerItemObject& item = *layers.GetItem(i);
    if (!item.Readable()) continue;  // an unreadable photo makes no frame
    rects.push_back({item.Name(), item.Offset(), item.PictureWidth(), item.PictureHeight()});
  }
  return rects;
}

// Each photo can only shrink the box, which starts as the whole work bitmap. With work 1000 x 800
// and two photos of that size at (10, -5) and (-20, 8), it becomes 10, 8, 980, 795, or 0.01, 0.01,
// 0.98, 0.99375 as corners.
std::optional<TBandCorners> CoverageCorners(const std::vector<TPhotoRect>& photos, TWorkSize work) {
  if (photos.empty() || work.width <= 0 || work.height <= 0) return std::nullopt;
  int left = 0, top = 0, right = work.width, bottom = work.height;
  for (const TPhotoRect& p : photos) {
    left = std::max(left, p.offset.x);
    top = std::max(top, p.offset.y);
    right = std::min(right, p.offset.x + p.width);
    bottom = std::min(bottom, p.offset.y + p.height);
  }
  if (right <= left || bottom <= top) return std::nullopt;
  const double w = work.width, h = work.height;
  return TBandCorners{left / w, top / h, right / w, bottom / h};
}

std::vector<std::string> PhotosWithEdges(const std::vector<TPhotoRect>& photos, TWorkSize work,
                                         const TBandCorners& c) {
  std::vector<std::string> names;
  // The corners may come in either order, so they are sorted before the edges are compared.
  const double left = std::min(c.p1x, c.p2x) * work.width, right = std::max(c.p1x, c.p2x) * work.width;
  const double top = std::min(c.p1y, c.p2y) * work.height, bottom = std::max(c.p1y, c.p2y) * work.height;
  constexpr double Slack = 0.5;
  for (const TPhotoRect& p : photos) {
    const bool outside = left < p.offset.x - Slack || top < p.offset.y - Slack ||
                         right > p.offset.x + p.width + Slack || bottom > p.offset.y + p.height + Slack;
    if (outside) names.push_back(p.name);
  }
  return names;
}

}  // namespace kav
