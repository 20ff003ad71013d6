/*
 * Holds one project state that the layer and guide lists edit in place, and announces changes
 * through signals. A change in the layer list is forwarded as a state change, so one subscription
 * covers both.
 */
#include "editor/project/Project.h"

namespace kav {

TProject::TProject() {
  layersChanged_ = layers_.SubscribeChanges("project", [this](TLayerManagement&) { StateChanged(); });
}

void TProject::SetCorners(const TBandCorners& corners) {
  if (corners == state_.corners) return;
  state_.corners = corners;
  cornersChanged_.Emit(state_.corners);
  StateChanged();
}

void TProject::Reset() {
  guides_.Clear();
  layers_.SetRotation(0);
  layers_.Clear();
  SetCorners(DefaultCorners);
  state_.rowCount = 1;
  state_.hotspots.clear();
  state_.backdrop = {};
  path_.clear();
  // Restarted only after everything above is cleared, so the empty project becomes the history's
  // starting point.
  history_.Reset(*this);
  StateChanged();
}

void TProject::Restore(const TProjectState& state) {
  if (state.rotation != Rotation()) SetRotation(state.rotation);
  if (state.guides != guides_.All()) guides_.Assign(state.guides);
  SetCorners(state.corners);
  state_.rowCount = state.rowCount;
  state_.hotspots = state.hotspots;
  state_.backdrop = state.backdrop;
  layers_.Restore(state.photos);  // tells the collection's subscribers once, order changed or not
}

}  // namespace kav
