#pragma once
// The export's planner and frame maker: turns the open project into one frame
// per item, in item order. The plan (every crop and frame size) is read from
// the project at once, on the thread that owns it; the frames are then made
// off that thread, two photos at a time, as pixels handed to the writer's sink,
// which encodes them in its own format. The writers (ExportWriters) make the
// outputs; the export job (ExportJob) runs them all.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/ImageKit7.h"
#include "editor/export/ExportKind.h"
#include "editor/items/LayerItemObject.h"
#include "editor/workarea/BandGeometry.h"

namespace kav {

class TFrameCache;
class TProject;

// The trimming box in pixels of the turned full-size photo.
struct TPhotoBox {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const TPhotoBox&) const = default;
};

// Divides first and multiplies second, in extended precision, halves to even.
TPhotoBox BoxToPhotoPixels(const TBandCorners& corners, double workScale, int32_t workWidth, int32_t workHeight);
// The box moved against the item's offset (work pixels) into its photo.
IKRect CropForItem(const TPhotoBox& box, const TPhotoState& photo, double workScale);

struct TFrameJob {
  std::filesystem::path photo;
  IKRect crop;
  int32_t width = 0;
  int32_t height = 0;
};

struct TExportFailure {
  enum Kind {
    None, NotReady, TooManyFrames, WorkFolder, Photo, Frame, Movie, Cancelled, ToolMissing, Tool, TimedOut,
    Width, Target, Design
  };
  Kind kind = None;
  std::string file;    // the photo, frame or data file concerned
  std::string detail;  // why, in a few words
};

// Where made frames go: each frame's pixels (its plan's size), once each, from
// either of the maker's threads and in any order; a frame's index is its place
// in the plan. False with `failure` stops the making.
class TFrameSink {
 public:
  virtual ~TFrameSink() = default;
  virtual bool Take(size_t index, const IKImage& frame, TExportFailure& failure) = 0;
  // After the last frame (the maker calls it): waits for any work still under way on what was taken.
  virtual bool Finish(TExportFailure&) { return true; }
  // How many frames are made at once for this sink: two photos in flight keep
  // the decoders busy; a sink whose own work is the slow part asks for more.
  virtual int FramesAtOnce() const { return 2; }
  // The making's cancel flag, told before the first frame: a sink whose own
  // work is long (a quality search) stops early on it.
  virtual void WatchCancel(const std::atomic<bool>&) {}
};

class TLayerToSwf {
 public:
  void SetProject(const TProject* project) {
    if (project) project_ = project;
  }
  // The project, its work bitmap's size taken from its photos, and the frame width.
  void SetHeadless(const TProject& project, int32_t outputWidth);
  void SetWorkBitmapSize(int32_t width, int32_t height) {
    if (width > 0 && height > 0) workWidth_ = width, workHeight_ = height;
  }
  void SetOutputWidth(int32_t width) {
    if (width > 0) outputWidth_ = width;
  }
  // Frames made before are taken from `cache` and new ones kept in it; none without.
  void SetFrameCache(TFrameCache* cache) { cache_ = cache; }
  // At most `count` frames, of photos evenly spaced around the turn (a quick
  // preview); 0 for every photo.
  void SetSampleCount(int count) { sampleCount_ = count > 0 ? count : 0; }
  // The longest side a frame may have (the data files' limit unless told).
  void SetMaxSide(int32_t side) {
    if (side > 0) maxSide_ = side;
  }
  bool IsReady() const;

  // Reads the project: every frame's crop and size, and the movie's size.
  bool Plan(TExportFailure& failure);
  const std::vector<TFrameJob>& Frames() const { return frames_; }
  int32_t Rotation() const { return rotation_; }
  int32_t MovieWidth() const { return movieWidth_; }
  int32_t MovieHeight() const { return movieHeight_; }
  int32_t WorkWidth() const { return workWidth_; }
  int32_t WorkHeight() const { return workHeight_; }

  // Makes the frames of the plan into `sink`, two photos at a time; stops at
  // the first failure or when `cancel` is set. `progress` is told each
  // finished frame's count from whichever thread made it.
  bool MakeFrames(TFrameSink& sink, const std::function<void(int done)>& progress, const std::atomic<bool>& cancel,
                  TExportFailure& failure) const;
  // Another photo of the same camera (the empty backdrop) made into a frame as
  // the series' are, cut where the camera stood for most of them (the median
  // crop); empty with `failure` when it cannot be read or is not the photos' size.
  IKImage MakeLikeFrames(const std::filesystem::path& photo, TExportFailure& failure) const;

 private:
  // One frame of the plan, made from its photo; empty with `failure` when the photo fails.
  IKImage MakeFrame(IKFrameMaker& maker, const TFrameJob& job, TExportFailure& failure) const;

  const TProject* project_ = nullptr;
  int32_t workWidth_ = 0, workHeight_ = 0;
  int32_t outputWidth_ = 0;
  TFrameCache* cache_ = nullptr;
  int sampleCount_ = 0;
  int32_t maxSide_ = MaxFrameSide;
  std::vector<TFrameJob> frames_;
  int32_t rotation_ = 0;
  int32_t movieWidth_ = 0, movieHeight_ = 0;
};

}  // namespace kav
