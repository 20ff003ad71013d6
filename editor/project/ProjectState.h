#pragma once
// A project as one value: the photos with their offsets, the rotation, the
// guide lines, the trimming box, the rows and the hotspots. The project owns it, the edit history
// stores it whole, the project file's reader and writer map it, the exports
// and the command-line tool read it. A field added here travels through all
// of them without another copy to keep in step.
#include <string>
#include <vector>

#include "editor/items/PhotoState.h"
#include "editor/project/BackdropSetting.h"
#include "editor/project/Hotspots.h"
#include "editor/workarea/BandGeometry.h"
#include "editor/workarea/GuideList.h"

namespace kav {

struct TProjectState : TPhotoSeries {
  std::vector<TGuide> guides;  // those with both a type and a scale
  TBandCorners corners;
  // The photos are this many rows of one turn each, row by row in the photos'
  // order, each row the same count (shot at as many camera heights).
  int32_t rowCount = 1;
  std::vector<THotspot> hotspots;
  TBackdropSetting backdrop;
  bool operator==(const TProjectState&) const = default;

  // The same photos, whatever their order and offsets.
  bool SamePhotos(const TProjectState& other) const;
  // Whether the photos make whole rows of `rowCount`.
  bool RowsHold() const { return rowCount >= 1 && photos.size() % static_cast<size_t>(rowCount) == 0; }
};

}  // namespace kav
