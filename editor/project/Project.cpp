/*
 * Changes the trimming box with notice to its subscribers, empties the project, and copies its
 * state into a record for the writer.
 */
#include "editor/project/Project.h"

namespace kav {

void TProject::SetCorners(const TBandCorners& corners) {
  if (corners == corners_) return;
  corners_ = corners;
  cornersChanged_.Emit(corners_);
}

void TProject::Reset() {
  guides_.Clear();
  layers_.SetRotation(0);
  layers_.Clear();
  SetCorners(DefaultCorners);
  path_.clear();
  // Last, so the history is handed the project once it is already empty.
  history_.Reset(*this);
}

TProjectRecord TProject::Snapshot() const {
  TProjectRecord data;
  for (int i = 0; i < layers_.Count(); ++i) {
    const TLayerItemObject& item = *layers_.GetItem(i);
    data.items.push_back({item.FileName(), item.Offset()});
  }
  data.rotation = layers_.GetRotation();
  data.guides = guides_.All();
  data.corners = corners_;
  data.itemCount = static_cast<int32_t>(data.items.size());
  return data;
}

}  // namespace kav
