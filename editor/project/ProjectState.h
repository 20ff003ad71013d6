#pragma once
// A project as one value: the photos with their offsets, the rotation, the
// guide lines and the trimming box. The project owns it, the edit history
// stores it whole, the project file's reader and writer map it, the exports
// and the command-line tool read it. A field added here travels through all
// of them without another copy to keep in step.
#include <string>
#include <vector>

#include "editor/items/PhotoState.h"
#include "editor/workarea/BandGeometry.h"
#include "editor/workarea/GuideList.h"

namespace kav {

struct TProjectState : TPhotoSeries {
  std::vector<TGuide> guides;  // those with both a type and a scale
  TBandCorners corners;
  bool operator==(const TProjectState&) const = default;

  // The same photos, whatever their order and offsets.
  bool SamePhotos(const TProjectState& other) const;
};

}  // namespace kav
