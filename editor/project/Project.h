#pragma once
// What a project is: its state (the ordered photos with their rotation, the
// guide lines, the trimming box), the work area's pictures over it, the file
// it was saved to or loaded from, and whether it has unsaved changes. Windows
// show and edit it; the project file writer and reader, the exports and the
// command-line tool work on it without a window.
#include <filesystem>
#include <functional>

#include "common/Signal.h"
#include "editor/items/LayerManagement.h"
#include "editor/project/EditHistory.h"
#include "editor/project/PrjSave.h"
#include "editor/project/ProjectState.h"
#include "editor/workarea/BandGeometry.h"
#include "editor/workarea/GuideList.h"

namespace kav {

class TProject {
 public:
  static constexpr TBandCorners DefaultCorners{0.05, 0.05, 0.95, 0.95};

  TProject();
  TProject(const TProject&) = delete;
  TProject& operator=(const TProject&) = delete;

  // The project as one value: what is saved, undone and exported.
  const TProjectState& State() const { return state_; }
  // Puts the photos' order and values, the rotation, the guides and the box as
  // `state` has them; the photos must be the project's own (the edit history's steps).
  void Restore(const TProjectState& state);
  // Told after every change of the state or of what can be undone, once the
  // change is complete: what the commands' enabled states follow.
  using TStateSignal = TSignal<const TProject&>;
  [[nodiscard]] TStateSignal::TSubscription SubscribeState(std::string name,
                                                           std::function<void(const TProject&)> handler) {
    return stateChanged_.Subscribe(std::move(name), std::move(handler));
  }
  // For edits the project does not see happen (a guide dragged, the history stepped).
  void StateChanged() { stateChanged_.Emit(*this); }

  TLayerManagement& Layers() { return layers_; }
  const TLayerManagement& Layers() const { return layers_; }
  TGuideList& Guides() { return guides_; }
  const TGuideList& Guides() const { return guides_; }

  // Hundredths of a degree, counter-clockwise; every item follows it.
  int32_t Rotation() const { return layers_.GetRotation(); }
  void SetRotation(int32_t angle) { layers_.SetRotation(angle); }

  const TBandCorners& Corners() const { return state_.corners; }
  // The rows the photos make (one turn each); tells the state's subscribers when it changes.
  void SetRowCount(int32_t rows) {
    if (rows < 1 || rows == state_.rowCount) return;
    state_.rowCount = rows;
    StateChanged();
  }
  // Tells the state's subscribers when they differ from the current ones.
  void SetHotspots(std::vector<THotspot> hotspots) {
    if (hotspots == state_.hotspots) return;
    state_.hotspots = std::move(hotspots);
    StateChanged();
  }
  // Tells the state's subscribers when it differs from the current one.
  void SetBackdrop(const TBackdropSetting& backdrop) {
    if (backdrop == state_.backdrop) return;
    state_.backdrop = backdrop;
    StateChanged();
  }
  // Tells the corners' subscribers when the corners differ from the current ones.
  void SetCorners(const TBandCorners& corners);
  using TCornersSignal = TSignal<const TBandCorners&>;
  [[nodiscard]] TCornersSignal::TSubscription SubscribeCorners(std::string name,
                                                               std::function<void(const TBandCorners&)> handler) {
    return cornersChanged_.Subscribe(std::move(name), std::move(handler));
  }

  const std::filesystem::path& Path() const { return path_; }
  void SetPath(const std::filesystem::path& path) { path_ = path; }

  bool IsSaved() const { return saved_; }
  // Tells the state's subscribers when it changes.
  void SetSaved(bool saved) {
    if (saved == saved_) return;
    saved_ = saved;
    StateChanged();
  }

  bool HasItems() const { return layers_.Count() > 0; }

  // The edits the user can take back and redo.
  TEditHistory& History() { return history_; }
  // Nothing to take back: the project as it is now is where the history starts.
  void ForgetHistory() {
    history_.Reset(*this);
    StateChanged();
  }
  const TEditHistory& History() const { return history_; }

  // A new, empty project: no guides, rotation 0, no items, the default box, no file.
  void Reset();

 private:
  TProjectState state_;
  TLayerManagement layers_{state_};
  TGuideList guides_{state_.guides};
  TCornersSignal cornersChanged_;
  TStateSignal stateChanged_;
  TLayerManagement::TChangeSignal::TSubscription layersChanged_;
  TEditHistory history_;
  std::filesystem::path path_;
  bool saved_ = true;
};

}  // namespace kav
