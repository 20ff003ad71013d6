#pragma once
// One export from start to end: the kind's rules, the writer's refusals, the
// frame plan read from the project on its own thread, then the frames and the
// output made on any thread in a folder of the job's own, with progress and
// cancel. The window and the command line each drive it the same way.
#include <array>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/JobFolder.h"
#include "editor/export/ExportWriters.h"
#include "editor/export/LayerToSwf.h"
#include "editor/export/ZoomPass.h"

namespace kav {

class TProject;

// Hears the job's progress, from whichever thread made the step.
class TExportProgress {
 public:
  virtual ~TExportProgress() = default;
  virtual void Advanced(int done, int total) = 0;
};

class TExportJob {
 public:
  explicit TExportJob(TExportRequest request);
  TExportJob(const TExportJob&) = delete;
  TExportJob& operator=(const TExportJob&) = delete;

  // What can be refused without the project: the width and the target.
  bool CheckRequest(TExportFailure& failure) const;
  // On the project's thread, before any work: refuses what the rules or the
  // writer do not allow, makes the job's folder and reads the plan.
  bool Prepare(const TProject& project, TExportFailure& failure);
  // Frames and output; any thread. False when cancelled, with Cancelled.
  bool Run(TExportProgress* progress, TExportFailure& failure);
  // Asks a running job to stop; any thread.
  void Cancel() { cancel_ = true; }
  bool CancelRequested() const { return cancel_; }

  const TExportRequest& Request() const { return request_; }
  // In place of the project's backdrop setting, before Prepare.
  void SetBackdrop(const TBackdropSetting& backdrop) { request_.backdrop = backdrop; }
  const TExportRules& Rules() const { return RulesOf(request_.kind); }
  int Steps() const;
  std::filesystem::path DataFile() const { return writer_->DataFile(request_); }
  std::filesystem::path Page() const { return writer_->Page(request_); }
  const TLayerToSwf& Plan() const { return plan_; }
  const std::filesystem::path& WorkFolder() const { return folder_.Path(); }
  // The frames whose backdrop could not be made or looks doubtful, after Run:
  // "frame N left as it was: why" or "frame N doubtful: why".
  std::vector<std::string> BackdropDoubts() const;
  // After Prepare, when even light was asked for: whether anything in the
  // photos stood still to tell their light by (if not, they keep it as shot),
  // and the photos whose light nothing told (their files).
  bool EvenLightTold() const { return evenLightTold_; }
  const std::vector<std::string>& EvenLightUntold() const { return evenLightUntold_; }
  // Whether the output's frames keep an alpha channel (a transparent backdrop needs it).
  bool HasAlpha() const;
  // Each frame's gain for even light (1 where none), in the order of `frames`.
  std::vector<std::array<double, 3>> GainsOf(const std::vector<TFrameJob>& frames) const;

 private:
  TMadeFrames MadeFrames() const;
  bool RefuseOwnPhoto(const TProject& project, TExportFailure& failure) const;

  TExportRequest request_;
  std::unique_ptr<TExportWriter> writer_;
  TLayerToSwf plan_;
  TJobFolder folder_;
  int rows_ = 1;
  std::vector<TDescribedHotspot> hotspots_;
  std::unique_ptr<TZoomPass> zoom_;  // a page set's deep zoom, when asked for
  TBackdropSetting backdrop_;
  std::map<std::string, std::array<double, 3>> gains_;  // even light: each photo's, by its file
  bool evenLightTold_ = true;
  std::vector<std::string> evenLightUntold_;
  Bitmap24 reference_;  // the empty backdrop made into a frame, when the setting names one
  mutable std::mutex doubting_;
  std::vector<std::string> doubts_;
  std::atomic<bool> cancel_{false};
};

// The user's words for a failure, the same in every face of the program.
std::string ExportFailureText(const TExportFailure& failure);

}  // namespace kav
