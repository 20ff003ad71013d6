#include "editor/export/ExportJob.h"

#include <algorithm>
#include <cstdio>
#include <future>
#include <mutex>
#include <semaphore>
#include <thread>

#include <opencv2/core.hpp>

#include "common/appUtil.h"
#include "editor/export/BackdropKey.h"
#include "editor/export/FrameCache.h"
#include "editor/export/FrameHotspots.h"
#include "editor/project/Project.h"

namespace kav {

namespace fs = std::filesystem;

namespace {

// The pixels of a bitmap as the key reads them (none for an empty one).
cv::Mat ViewOf(const Bitmap24& bitmap) {
  if (bitmap.Empty()) return {};
  return cv::Mat(bitmap.Height(), bitmap.Width(), CV_8UC3, const_cast<uint8_t*>(bitmap.Data()), bitmap.Stride());
}

// Frames keyed at once: the machine's threads but the two decoders', at most
// eight, and no more than fit a working budget of an eighth of the machine's
// memory (a quarter to one gigabyte): each key holds some ten working pictures
// of its frame, about sixty-four bytes a pixel (a deep-zoom frame is large).
std::ptrdiff_t Slots(size_t framePixels) {
  const auto threads = std::clamp<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(std::thread::hardware_concurrency()) - 2, 2, 8);
  constexpr double kGigabyte = 1024.0 * 1024 * 1024;
  const double budget = std::clamp(static_cast<double>(MachineMemoryBytes()) / 8, kGigabyte / 4, kGigabyte);
  const auto fit = static_cast<std::ptrdiff_t>(budget / (64.0 * static_cast<double>(std::max<size_t>(framePixels, 1))));
  return std::clamp<std::ptrdiff_t>(std::min(threads, fit), 1, 8);
}

// Keys each frame's backdrop (and evens its light) before the writer's sink
// takes it. The key is the slow part of such an export: it runs on threads of
// its own, a few frames at a time, while the maker's threads decode the next
// photos; the writer's sink takes frames from any thread.
class TBackdropSink : public TFrameSink {
 public:
  // `cache` (with each frame's `keys`) keeps the keyed frames for the next
  // export of the same setting; none without.
  // `framePixels`: the largest frame's, which decides how many are keyed at once.
  TBackdropSink(TFrameSink& inner, size_t framePixels, const TBackdropSetting& setting, std::vector<std::array<double, 3>> gains,
                cv::Mat reference, std::function<void(size_t, const std::string&)> doubt, TFrameCache* cache = nullptr,
                std::vector<TFrameKey> keys = {})
      : inner_(inner), slots_(Slots(framePixels)), setting_(setting), gains_(std::move(gains)), reference_(std::move(reference)),
        doubt_(std::move(doubt)), cache_(cache), keys_(std::move(keys)),
        variant_(cache_ ? SettingVariant(setting_, !reference_.empty()) : std::string()) {}
  ~TBackdropSink() override {
    for (std::future<void>& f : work_) f.wait();
  }
  bool Take(size_t index, const IKImage& frame, TExportFailure& failure) override {
    if (Failed(failure)) return false;
    slots_.acquire();  // at most a few frames' worth of working pictures at once
    std::lock_guard lock(taking_);
    work_.push_back(std::async(std::launch::async, [this, index, frame = IKShare(frame)]() mutable {
      TExportFailure failed;
      const bool keyed = Key(index, frame, failed);
      // The task outlives its work until the export ends: it keeps no frame meanwhile.
      frame = IKImage();
      if (!keyed) {
        std::lock_guard hold(failing_);
        if (failure_.kind == TExportFailure::None) failure_ = failed;
      }
      slots_.release();
    }));
    return true;
  }
  void WatchCancel(const std::atomic<bool>& cancel) override { inner_.WatchCancel(cancel); }
  bool Finish(TExportFailure& failure) override {
    {
      std::lock_guard lock(taking_);
      for (std::future<void>& f : work_) f.wait();
      work_.clear();
    }
    return !Failed(failure) && inner_.Finish(failure);
  }

 private:
  bool Failed(TExportFailure& failure) {
    std::lock_guard hold(failing_);
    if (failure_.kind == TExportFailure::None) return false;
    failure = failure_;
    return true;
  }
  // What decides a keyed frame beside the frame itself: the setting and the
  // empty backdrop's photo as it was read (once an export), then the frame's gain.
  static std::string SettingVariant(const TBackdropSetting& setting, bool withReference) {
    std::string reference = "none";
    if (withReference && !setting.reference.empty()) {
      std::error_code ec;
      const auto size = fs::file_size(setting.reference, ec);
      const auto time = fs::last_write_time(setting.reference, ec).time_since_epoch().count();
      reference = setting.reference + ' ' + std::to_string(size) + ' ' + std::to_string(time);
    }
    return "backdrop " + BackdropModeText(setting) + " shadow " + ShadowText(setting.shadow) + " reference " + reference;
  }
  std::string Variant(const std::array<double, 3>& gain) const {
    char text[96];
    std::snprintf(text, sizeof text, " gain %.9g %.9g %.9g", gain[0], gain[1], gain[2]);
    return variant_ + text;
  }
  // The keyed frame kept by an earlier export, handed on; false when there is none.
  bool FromCache(size_t index, const TFrameKey& key, bool transparent, TExportFailure& failure, bool& taken) {
    taken = false;
    const IKImage keyed = cache_->Fetch(key);
    if (keyed.Empty()) return true;
    if (!transparent) {
      taken = true;
      return inner_.Take(index, keyed, failure);
    }
    TFrameKey alphaKey = key;
    alphaKey.variant += " alpha";
    const Bitmap24 alpha = IKBitmapFromDib(cache_->Fetch(alphaKey)), pixels = IKBitmapFromDib(keyed);
    if (alpha.Empty() || pixels.Empty() || alpha.Width() != pixels.Width() || alpha.Height() != pixels.Height()) return true;
    cv::Mat grey;
    cv::extractChannel(cv::Mat(alpha.Height(), alpha.Width(), CV_8UC3, const_cast<uint8_t*>(alpha.Data()), alpha.Stride()), grey, 0);
    taken = true;
    return inner_.Take(index, IKDibWithAlpha(pixels, grey.data, grey.step), failure);
  }
  bool Key(size_t index, const IKImage& frame, TExportFailure& failure) {
    const std::array<double, 3> gain = index < gains_.size() ? gains_[index] : std::array<double, 3>{1, 1, 1};
    const bool transparent = setting_.mode == TBackdropSetting::Mode::Transparent;
    TFrameKey cacheKey;
    const bool cached = cache_ && index < keys_.size();
    if (cached) {
      cacheKey = keys_[index];
      cacheKey.variant = Variant(gain);
      bool taken = false;
      if (!FromCache(index, cacheKey, transparent, failure, taken)) return false;
      if (taken) return true;
    }
    Bitmap24 pixels = IKBitmapFromDib(frame);
    if (pixels.Empty()) {
      failure = {TExportFailure::Frame, "frame " + std::to_string(index + 1), "the frame cannot be read back"};
      return false;
    }
    cv::Mat view(pixels.Height(), pixels.Width(), CV_8UC3, pixels.Data(), pixels.Stride());
    cv::Mat alpha;
    const TBackdropKey key = KeyBackdrop(view, setting_, {gain[0], gain[1], gain[2]}, transparent ? &alpha : nullptr, reference_);
    if (!key.doubt.empty()) doubt_(index, (key.keyed ? "doubtful: " : "left as it was: ") + key.doubt);
    // A doubtful key is made again each time, so each export says so.
    const bool keep = cached && key.reason == TKeyDoubt::None;
    if (!transparent) {
      const IKImage keyed = IKDibFromBitmap(pixels);
      if (keep) cache_->Keep(cacheKey, keyed);
      return inner_.Take(index, keyed, failure);
    }
    if (keep) cache_->Keep(cacheKey, IKDibFromBitmap(pixels));
    // Every frame has alpha, a frame left as it was an opaque one, so the frames stay alike.
    if (alpha.empty()) alpha = cv::Mat(view.size(), CV_8U, cv::Scalar(255));
    if (keep) {
      cv::Mat grey3;
      cv::merge(std::vector<cv::Mat>{alpha, alpha, alpha}, grey3);
      Bitmap24 kept(grey3.cols, grey3.rows);
      for (int y = 0; y < grey3.rows; ++y) std::copy_n(grey3.ptr<uint8_t>(y), 3 * grey3.cols, kept.Row(y));
      TFrameKey alphaKey = cacheKey;
      alphaKey.variant += " alpha";
      cache_->Keep(alphaKey, IKDibFromBitmap(kept));
    }
    return inner_.Take(index, IKDibWithAlpha(pixels, alpha.data, alpha.step), failure);
  }

  TFrameSink& inner_;
  std::counting_semaphore<> slots_;
  TBackdropSetting setting_;
  std::vector<std::array<double, 3>> gains_;
  cv::Mat reference_;  // the empty backdrop as a frame (read only, shared by the keys); none when empty
  std::function<void(size_t, const std::string&)> doubt_;
  TFrameCache* cache_;
  std::vector<TFrameKey> keys_;
  std::string variant_;  // what decides every keyed frame but its gain
  std::mutex taking_, failing_;
  std::vector<std::future<void>> work_;
  TExportFailure failure_;
};

}  // namespace

// The writer is chosen from request_.kind, not from the moved argument; this works because
// request_ is declared before writer_ and so is set first.
TExportJob::TExportJob(TExportRequest request)
    : request_(std::move(request)), writer_(MakeExportWriter(request_.kind)) {
  // A fixed width replaces whatever the caller gave: a mobile request for 400 becomes 160 here and
  // then passes the width test.
  if (!Rules().AsksWidth()) request_.width = Rules().fixedWidth;
}

TMadeFrames TExportJob::MadeFrames() const {
  TMadeFrames frames;
  frames.count = plan_.Frames().size();
  frames.width = plan_.MovieWidth();
  frames.height = plan_.MovieHeight();
  frames.workFolder = folder_.Path();
  frames.rows = rows_;
  frames.hotspots = hotspots_;
  if (zoom_) frames.zoom = zoom_->Tiles();
  frames.alpha = backdrop_.mode == TBackdropSetting::Mode::Transparent;
  return frames;
}

bool TExportJob::HasAlpha() const {
  if (request_.kind == TExportKind::AnimatedWebp) return true;
  return request_.kind == TExportKind::PageSet && request_.frames != IKFrameFormat::Jpeg;
}

int TExportJob::Steps() const {
  return static_cast<int>(plan_.Frames().size()) + (zoom_ ? zoom_->Steps() : 0) + writer_->ExtraSteps();
}

bool TExportJob::RefuseOwnPhoto(const TProject& project, TExportFailure& failure) const {
  const fs::path data = DataFile();
  std::error_code ec;
  if (!fs::exists(data, ec)) return false;
  // By identity: a link or another spelling of a photo is that photo.
  for (int i = 0; i < project.Layers().Count(); ++i) {
    const fs::path photo = project.Layers().GetItem(i)->FileName();
    if (fs::equivalent(photo, data, ec) && !ec) {
      failure = {TExportFailure::Target, data.string(), "one of the project's photos"};
      return true;
    }
  }
  return false;
}

bool TExportJob::CheckRequest(TExportFailure& failure) const {
  const TExportRules& rules = Rules();
  if (!rules.WidthAllowed(request_.width)) {
    failure = {TExportFailure::Width, {},
               "the width is " + std::to_string(rules.minWidth) + " to " + std::to_string(rules.maxWidth) +
                   " pixels, not " + std::to_string(request_.width)};
    return false;
  }
  if (request_.zoomWidth != 0) {
    if (request_.kind != TExportKind::PageSet) {
      failure = {TExportFailure::Width, {}, "deep zoom is made for page sets only"};
      return false;
    }
    if (request_.zoomWidth < request_.width || request_.zoomWidth > TZoomPass::MaxWidth) {
      failure = {TExportFailure::Width, {},
                 "the zoom width is the frame width (" + std::to_string(request_.width) + ") to " +
                     std::to_string(TZoomPass::MaxWidth) + " pixels, not " + std::to_string(request_.zoomWidth)};
      return false;
    }
    if (!TZoomPass::CheckTarget(request_.target, failure)) return false;
  }
  return writer_->Check(request_, failure);
}

bool TExportJob::Prepare(const TProject& project, TExportFailure& failure) {
  const TExportRules& rules = Rules();
  if (!project.HasItems()) {
    failure = {TExportFailure::NotReady, {}, "nothing to export"};
    return false;
  }
  if (project.Layers().Count() > rules.maxPhotos) {
    failure = {TExportFailure::TooManyFrames, {},
               std::to_string(project.Layers().Count()) + " photos; at most " + std::to_string(rules.maxPhotos)};
    return false;
  }
  if (!CheckRequest(failure) || RefuseOwnPhoto(project, failure)) return false;
  std::string error;
  if (!folder_.Create("export-", error)) {
    failure = {TExportFailure::WorkFolder, {}, error};
    return false;
  }
  plan_.SetHeadless(project, request_.width);
  plan_.SetFrameCache(request_.frameCache);
  plan_.SetSampleCount(request_.sampleFrames);
  // A few frames of a preview are no rows; whole rows stay rows.
  rows_ = request_.sampleFrames > 0 || !project.State().RowsHold() ? 1 : project.State().rowCount;
  backdrop_ = request_.backdrop.value_or(project.State().backdrop);
  if (backdrop_.mode == TBackdropSetting::Mode::Transparent && request_.zoomWidth > 0) {
    failure = {TExportFailure::Target, {}, "the deep zoom tiles have no alpha: choose white or a colour for a zoomed page set"};
    return false;
  }
  if (backdrop_.mode == TBackdropSetting::Mode::Transparent && !HasAlpha()) {
    failure = {TExportFailure::Target, {},
               "a transparent backdrop needs frames with alpha (a page set's WebP or AVIF frames, or an animated WebP); "
               "choose white or a colour for these"};
    return false;
  }
  gains_.clear();
  doubts_.clear();
  evenLightTold_ = true;
  evenLightUntold_.clear();
  if (backdrop_.evenLight) {
    // From the work-scale pictures the project holds: the light of the whole series, before any frame is made.
    std::vector<cv::Mat> pictures;
    std::vector<std::string> files;
    for (int i = 0; i < project.Layers().Count(); ++i) {
      const TLayerItemObject* item = project.Layers().GetItem(i);
      const Bitmap24* picture = item->DisplayBitmap();
      pictures.push_back(picture && !picture->Empty()
                             ? cv::Mat(picture->Height(), picture->Width(), CV_8UC3, const_cast<uint8_t*>(picture->Data()),
                                       picture->Stride())
                             : cv::Mat());
      files.push_back(item->FileName());
    }
    TEvenLightReport told;
    const std::vector<cv::Vec3d> gains = EvenLightGains(pictures, &told);
    evenLightTold_ = told.anything;
    for (size_t i : told.untold) evenLightUntold_.push_back(files[i]);
    for (size_t i = 0; i < files.size(); ++i) gains_[files[i]] = {gains[i][0], gains[i][1], gains[i][2]};
  }
  // A preview's few frames are not the photos one by one: it shows no hotspots.
  hotspots_.clear();
  if (request_.sampleFrames == 0) hotspots_ = FrameHotspots(project.State(), plan_.WorkWidth(), plan_.WorkHeight());
  if (!plan_.Plan(failure)) return false;
  reference_ = {};
  if (backdrop_.mode != TBackdropSetting::Mode::Keep && !backdrop_.reference.empty()) {
    const IKImage empty = plan_.MakeLikeFrames(backdrop_.reference, failure);
    if (empty.Empty()) {
      failure.detail = "the empty-backdrop photo: " + failure.detail;
      return false;
    }
    reference_ = IKBitmapFromDib(empty);
  }
  zoom_.reset();
  if (request_.zoomWidth > 0) {
    zoom_ = std::make_unique<TZoomPass>();
    if (!zoom_->Plan(project, request_.zoomWidth, failure)) return false;
  }
  return writer_->CheckFrames(MadeFrames(), failure);
}

bool TExportJob::Run(TExportProgress* progress, TExportFailure& failure) {
  const int total = Steps();
  auto told = [&](int done) {
    if (progress) progress->Advanced(done, total);
  };
  const TMadeFrames frames = MadeFrames();
  const std::unique_ptr<TFrameSink> sink = writer_->MakeSink(frames, request_);
  std::unique_ptr<TFrameSink> keyed;
  if (backdrop_.ChangesFrames()) {
    std::vector<TFrameKey> keys;
    for (const TFrameJob& job : plan_.Frames()) keys.push_back({job.photo, plan_.Rotation(), job.crop, job.width, job.height, {}});
    keyed = std::make_unique<TBackdropSink>(
        *sink, static_cast<size_t>(frames.width) * static_cast<size_t>(frames.height), backdrop_, GainsOf(plan_.Frames()), ViewOf(reference_),
        [this](size_t index, const std::string& why) {
          std::lock_guard lock(doubting_);
          doubts_.push_back("frame " + std::to_string(index + 1) + " " + why);
        },
        request_.frameCache, std::move(keys));
  }
  if (!plan_.MakeFrames(keyed ? *keyed : *sink, told, cancel_, failure)) return false;
  const int framesMade = static_cast<int>(frames.count);
  // The zoom tiles get the frames' backdrop too (their doubts are the frames' own, told once).
  std::function<std::unique_ptr<TFrameSink>(TFrameSink&)> zoomKey;
  if (zoom_ && backdrop_.ChangesFrames())
    zoomKey = [this](TFrameSink& inner) -> std::unique_ptr<TFrameSink> {
      size_t largest = 0;
      for (const TFrameJob& job : zoom_->Frames())
        largest = std::max(largest, static_cast<size_t>(job.width) * static_cast<size_t>(job.height));
      return std::make_unique<TBackdropSink>(inner, largest, backdrop_, GainsOf(zoom_->Frames()), ViewOf(reference_),
                                             [](size_t, const std::string&) {});
    };
  if (zoom_ && !zoom_->Make(request_.target, [&](int done) { told(framesMade + done); }, cancel_, failure, zoomKey))
    return false;
  if (!writer_->Write(*sink, frames, request_, cancel_, failure)) return false;
  if (zoom_ && !zoom_->Commit(failure)) return false;
  if (writer_->ExtraSteps() > 0) told(total);
  return true;
}

std::vector<std::array<double, 3>> TExportJob::GainsOf(const std::vector<TFrameJob>& frames) const {
  std::vector<std::array<double, 3>> gains;
  for (const TFrameJob& job : frames) {
    const auto it = gains_.find(job.photo.string());
    gains.push_back(it == gains_.end() ? std::array<double, 3>{1, 1, 1} : it->second);
  }
  return gains;
}

std::vector<std::string> TExportJob::BackdropDoubts() const {
  std::lock_guard lock(doubting_);
  std::vector<std::string> doubts = doubts_;
  std::sort(doubts.begin(), doubts.end());
  return doubts;
}

std::string ExportFailureText(const TExportFailure& failure) {
  switch (failure.kind) {
    case TExportFailure::Photo: return "cannot read the photo";
    case TExportFailure::Frame: return "cannot write the frame";
    case TExportFailure::Movie: return "cannot write the data file";
    case TExportFailure::TooManyFrames: return "too many photos";
    case TExportFailure::WorkFolder: return "no work folder";
    case TExportFailure::NotReady: return "nothing to export";
    case TExportFailure::ToolMissing: return "missing tool or template";
    case TExportFailure::Tool: return "a mobile tool failed";
    case TExportFailure::TimedOut: return "the mobile tools did not finish in time";
    case TExportFailure::Cancelled: return "cancelled";
    case TExportFailure::Width: return "width out of range";
    case TExportFailure::Target: return "cannot write there";
    case TExportFailure::Design: return "cannot write the page set";
    // None leaves the switch and gets the general text below.
    case TExportFailure::None: break;
  }
  return "export failed";
}

}  // namespace kav
