#pragma once
// What a project is: the ordered photos with their rotation, the guide lines,
// the trimming box, the file it was saved to or loaded from, and whether it
// has unsaved changes. Windows show and edit it; the project file writer and
// reader, the exports and the command-line tool work on it without a window.
#include <filesystem>
#include <functional>

#include "common/Signal.h"
#include "editor/items/LayerManagement.h"
#include "editor/project/EditHistory.h"
#include "editor/project/PrjSave.h"
#include "editor/workarea/BandGeometry.h"
#include "editor/workarea/GuideList.h"

namespace kav {

class TProject {
 public:
  static constexpr TBandCorners DefaultCorners{0.05, 0.05, 0.95, 0.95};

  TProject() = default;
  TProject(const TProject&) = delete;
  TProject& operator=(const TProject&) = delete;

  TLayerManagement& Layers() { return layers_; }
  const TLayerManagement& Layers() const { return layers_; }
  TGuideList& Guides() { return guides_; }
  const TGuideList& Guides() const { return guides_; }

  // Hundredths of a degree, counter-clockwise; every item follows it.
  int32_t Rotation() const { return layers_.GetRotation(); }
  void SetRotation(int32_t angle) { layers_.SetRotation(angle); }

  const TBandCorners& Corners() const { return corners_; }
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
  void SetSaved(bool saved) { saved_ = saved; }

  bool HasItems() const { return layers_.Count() > 0; }

  // The edits the user can take back and redo.
  TEditHistory& History() { return history_; }
  const TEditHistory& History() const { return history_; }

  // A new, empty project: no guides, rotation 0, no items, the default box, no file.
  void Reset();
  // The project as its file lists it.
  TProjectRecord Snapshot() const;

 private:
  TLayerManagement layers_;
  TGuideList guides_;
  TBandCorners corners_ = DefaultCorners;
  TCornersSignal cornersChanged_;
  TEditHistory history_;
  std::filesystem::path path_;
  bool saved_ = true;
};

}  // namespace kav
