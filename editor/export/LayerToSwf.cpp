/*
 * Plans an export's frames from the project's trimming box and makes them on several threads. Plan
 * must succeed first: it turns the box into one crop and size per photo, and the jobs it leaves
 * are what MakeFrames and MakeLikeFrames work from. MakeFrames takes each frame from the cache or
 * has MakeFrame decode it, then passes it to the sink, whose Finish ends the run. MakeLikeFrames
 * cuts one further photo the way the planned frames are cut.
 */
#include "editor/export/LayerToSwf.h"

#include <algorithm>
#include <mutex>

#include "common/Median.h"
#include "common/Parallel.h"
#include "common/Rounding.h"
#include "editor/export/FrameCache.h"
#include "editor/project/Project.h"

namespace kav {

namespace {

// Rounds by the current floating-point mode, by default halves to the even number: 2.5 gives 2 and
// 3.5 gives 4.
int32_t RoundLong(long double value) { return static_cast<int32_t>(std::nearbyint(value)); }

}  // namespace

// The corners are fractions of the work area, and dividing by the work scale leads back to photo
// pixels: 0.25 of a width of 800 at scale 0.5 is 400.
TPhotoBox BoxToPhotoPixels(const TBandCorners& c, double workScale, int32_t workWidth, int32_t workHeight) {
  const long double s = workScale;
  return {RoundLong(c.p1x / s * workWidth), RoundLong(c.p1y / s * workHeight), RoundLong(c.p2x / s * workWidth),
          RoundLong(c.p2y / s * workHeight)};
}

// The box in the photo's pixels, moved by the photo's offset with its
// fraction: whole pixels, and the start's share of one between them.
IKRect CropForItem(const TPhotoBox& box, const TPhotoState& photo, double workScale) {
  const long double s = workScale;
  const long double dx = photo.ExactX() / s, dy = photo.ExactY() / s;
  IKRect crop{RoundLong(box.left - dx), RoundLong(box.top - dy), RoundLong(box.right - dx), RoundLong(box.bottom - dy)};
  // A box left of 100 with an offset of 1.2 at scale 0.5 starts at 97.6: the crop's left is 98 and
  // subX is -0.4.
  if (photo.fractionX != 0 || photo.fractionY != 0)
    crop.subX = static_cast<double>(box.left - dx - crop.left), crop.subY = static_cast<double>(box.top - dy - crop.top);
  return crop;
}

void TLayerToSwf::SetHeadless(const TProject& project, int32_t outputWidth) {
  SetProject(&project);
  const TWorkSize size = project.Layers().WorkSize();
  SetWorkBitmapSize(size.width, size.height);
  SetOutputWidth(outputWidth);
}

bool TLayerToSwf::IsReady() const {
  return project_ && workWidth_ > 0 && workHeight_ > 0 && outputWidth_ > 0 && project_->Layers().Count() > 0;
}

bool TLayerToSwf::Plan(TExportFailure& failure) {
  // Cleared before the checks, so a refused plan leaves no jobs of an earlier one behind.
  frames_.clear();
  if (!IsReady()) {
    failure = {TExportFailure::NotReady, {}, "nothing to export"};
    return false;
  }
  const TLayerManagement& layers = project_->Layers();
  if (layers.Count() > MaxExportPhotos) {
    failure = {TExportFailure::TooManyFrames, {},
               std::to_string(layers.Count()) + " photos; a data file holds at most " +
                   std::to_string(MaxExportPhotos)};
    return false;
  }
  const double s = layers.GetWorkScale();
  rotation_ = layers.GetRotation();
  const TPhotoBox box = BoxToPhotoPixels(project_->Corners(), s, workWidth_, workHeight_);
  int32_t width = outputWidth_;
  int32_t height = 100;  // the movie's height when no frame sets it
  const int count = layers.Count();
  const int taken = sampleCount_ > 0 ? std::min(sampleCount_, count) : count;
  for (int n = 0; n < taken; ++n) {
    // Of 36 photos, 8 samples take 0, 4, 9, 13, 18, 22, 27 and 31; without sampling this is n
    // itself. The product is made in 64 bits so it cannot overflow.
    const int i = static_cast<int>(static_cast<int64_t>(n) * count / taken);  // evenly around the turn
    const TLayerItemObject& item = *layers.GetItem(i);
    const IKRect crop = CropForItem(box, item.State(), s);
    // Photo pixels per frame pixel: a crop of 1600 x 1200 at width 400 gives 4, hence height 300.
    // A crop without width gives height 0, which MakeFrame refuses later.
    const double ratio = static_cast<double>(static_cast<long double>(crop.Width()) / width);
    height = ratio > 0 ? RoundHalfEven(static_cast<long double>(crop.Height()) / ratio) : 0;
    if (width > maxSide_ || height > maxSide_) {
      // The larger side becomes the limit; the lowered width holds for every later frame.
      const double k = std::min(static_cast<double>(static_cast<long double>(maxSide_) / width),
                                static_cast<double>(static_cast<long double>(maxSide_) / height));
      width = RoundHalfEven(static_cast<long double>(width) * k);
      height = RoundHalfEven(static_cast<long double>(height) * k);
    }
    frames_.push_back({item.FileName(), crop, width, height});
  }
  // The movie takes the size of the last planned frame.
  movieWidth_ = width;
  movieHeight_ = height;
  return true;
}

bool TLayerToSwf::MakeFrames(TFrameSink& sink, const std::function<void(int done)>& progress,
                             const std::atomic<bool>& cancel, TExportFailure& failure) const {
  std::atomic<int> done{0};
  std::mutex failureLock;
  // An index past the last frame means that none has failed.
  size_t failedAt = frames_.size();
  // The sink gets the cancel flag before its first frame, so a long encode can watch it too.
  sink.WatchCancel(cancel);
  ForEachOnThreadsWith<IKFrameMaker>(frames_.size(), std::max(1, sink.FramesAtOnce()), [&](IKFrameMaker& maker, size_t i) {
    if (cancel) return false;
    const TFrameJob& job = frames_[i];
    TExportFailure failed;
    // The variant stays empty because these are the frames as made, before anything else is done
    // to them.
    const TFrameKey key{job.photo, rotation_, job.crop, job.width, job.height, {}};
    IKImage frame = cache_ ? cache_->Fetch(key) : IKImage();
    const bool cached = !frame.Empty();
    if (!cached) frame = MakeFrame(maker, job, failed);
    // Kept before the sink sees it, so the frame is there for the next export even if the sink
    // fails on it.
    if (!frame.Empty() && !cached && cache_) cache_->Keep(key, frame);
    if (!frame.Empty() && sink.Take(i, frame, failed)) {
      // Called from the worker threads without a lock: each call has its own count, but the counts
      // may arrive out of order.
      if (progress) progress(++done);
      return true;
    }
    std::lock_guard lock(failureLock);
    if (i < failedAt) {  // the earliest failing frame is the one to report
      failedAt = i;
      failure = failed;
    }
    return false;
  });
  // Whatever the sink still does with the frames it took is done (or failed) before the making ends.
  TExportFailure finishing;
  // Finish runs after a failure or a cancel as well. A failed frame is reported ahead of a failed
  // finish, and that ahead of a cancel.
  const bool finished = sink.Finish(finishing);
  if (failedAt < frames_.size()) return false;
  if (!finished) {
    failure = finishing;
    return false;
  }
  if (cancel) {
    failure = {TExportFailure::Cancelled, {}, "cancelled"};
    return false;
  }
  return true;
}

IKImage TLayerToSwf::MakeLikeFrames(const std::filesystem::path& photo, TExportFailure& failure) const {
  if (frames_.empty()) {
    failure = {TExportFailure::NotReady, {}, "nothing to export"};
    return {};
  }
  ImageFileInfo own, theirs;
  if (!IKFileType(photo, own) || !IKFileType(frames_.front().photo, theirs)) {
    failure = {TExportFailure::Photo, photo.string(), "the photo cannot be read"};
    return {};
  }
  // The crops are in photo pixels, so they only fit a photo of the same upright size.
  if (own.UprightWidth() != theirs.UprightWidth() || own.UprightHeight() != theirs.UprightHeight()) {
    failure = {TExportFailure::Photo, photo.string(),
               "not the size of the project's photos (" + std::to_string(theirs.UprightWidth()) + " x " +
                   std::to_string(theirs.UprightHeight()) + ")"};
    return {};
  }
  std::vector<int> lefts, tops;
  for (const TFrameJob& job : frames_) lefts.push_back(job.crop.left), tops.push_back(job.crop.top);
  TFrameJob job = frames_.front();
  const int width = job.crop.Width(), height = job.crop.Height();
  job.photo = photo;
  // Each photo has its own offset, so the crop starts at the median left and top of all frames and
  // keeps the first frame's size. Lefts of 98, 100 and 103 give 100.
  job.crop = {Median(lefts, 0), Median(tops, 0), 0, 0};
  job.crop.right = job.crop.left + width, job.crop.bottom = job.crop.top + height;
  IKFrameMaker maker;
  return MakeFrame(maker, job, failure);
}

IKImage TLayerToSwf::MakeFrame(IKFrameMaker& maker, const TFrameJob& job, TExportFailure& failure) const {
  auto photoFailure = [&](const std::string& why) {
    failure = {TExportFailure::Photo, job.photo.string(), why};
    return IKImage();
  };
  // Plan lets an empty crop or size through; it is refused here, where the failure can name the
  // photo.
  if (job.width <= 0 || job.height <= 0 || job.crop.Width() <= 0 || job.crop.Height() <= 0)
    return photoFailure("the trimming box leaves nothing of this photo");
  std::error_code ec;
  if (!std::filesystem::is_regular_file(job.photo, ec)) return photoFailure("no such photo file");
  IKImage frame = maker.Make(job.photo, rotation_, job.crop, job.width, job.height);
  if (frame.Empty())
    return photoFailure("the photo cannot be decoded" + (IKLastError().empty() ? std::string() : ": " + IKLastError()));
  return frame;
}

}  // namespace kav
