#pragma once
// A project as its file holds it: the photos by stored path with their offsets,
// the rotation, the guide lines and the trimming box. The reader fills it, the
// writer takes it, the project gives one of itself.
#include <cstdint>
#include <string>
#include <vector>

#include "editor/items/LayerItemObject.h"
#include "editor/workarea/BandGeometry.h"
#include "editor/workarea/GuideList.h"

namespace kav {

struct TProjectRecordItem {
  std::string name;  // the photo's path as stored; empty entries are skipped by the load
  TPoint offset;     // work pixels
  bool operator==(const TProjectRecordItem&) const = default;
};

struct TProjectRecord {
  int32_t itemCount = -1;  // as stored (-1: no count); the writer writes the number of items
  std::vector<TProjectRecordItem> items;
  int32_t rotation = 0;
  std::vector<TGuide> guides;  // those with both a type and a scale
  TBandCorners corners;
  bool operator==(const TProjectRecord&) const = default;
};

}  // namespace kav
