#pragma once
// Deep zoom for a page set: every frame made again from its photo at the zoom
// width (never wider than the photo shows it) and written as a tiled pyramid
// in a folder beside the page, which takes the place of the last export's only
// once every pyramid is made.
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>

#include "editor/export/LayerToSwf.h"
#include "swf/MovieDescription.h"

namespace kav {

class TZoomPass {
 public:
  static constexpr const char* Folder = "kavzoom_tiles";
  static constexpr const char* Marker = "kavtiles.txt";  // says the folder is ours to replace
  static constexpr int MaxWidth = 8000;

  TZoomPass() = default;
  ~TZoomPass();
  TZoomPass(const TZoomPass&) = delete;
  TZoomPass& operator=(const TZoomPass&) = delete;

  // Refuses a page folder that holds a folder of that name which is not ours.
  static bool CheckTarget(const std::filesystem::path& target, TExportFailure& failure);
  // Reads the frames' plan from the project, `width` at most.
  bool Plan(const TProject& project, int width, TExportFailure& failure);
  int Steps() const { return static_cast<int>(plan_.Frames().size()); }
  TZoomTiles Tiles() const;
  // Makes every pyramid into a hidden folder of `target`; `progress` hears each one finished.
  // `through` (when given) puts a sink of its own before the pyramids' (the backdrop's key).
  bool Make(const std::filesystem::path& target, const std::function<void(int done)>& progress,
            const std::atomic<bool>& cancel, TExportFailure& failure,
            const std::function<std::unique_ptr<TFrameSink>(TFrameSink&)>& through = {});
  const std::vector<TFrameJob>& Frames() const { return plan_.Frames(); }
  // Puts the pyramids in place of the last ones.
  bool Commit(TExportFailure& failure);

 private:
  TLayerToSwf plan_;
  std::filesystem::path target_, made_;  // made_: the hidden folder until it is committed
};

}  // namespace kav
