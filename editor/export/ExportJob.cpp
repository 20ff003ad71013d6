#include "editor/export/ExportJob.h"

#include "editor/export/FrameHotspots.h"
#include "editor/project/Project.h"

namespace kav {

namespace fs = std::filesystem;

TExportJob::TExportJob(TExportRequest request)
    : request_(std::move(request)), writer_(MakeExportWriter(request_.kind)) {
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
  return frames;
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
  // A preview's few frames are not the photos one by one: it shows no hotspots.
  hotspots_.clear();
  if (request_.sampleFrames == 0) hotspots_ = FrameHotspots(project.State(), plan_.WorkWidth(), plan_.WorkHeight());
  if (!plan_.Plan(failure)) return false;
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
  if (!plan_.MakeFrames(*sink, told, cancel_, failure)) return false;
  const int made = static_cast<int>(frames.count);
  if (zoom_ && !zoom_->Make(request_.target, [&](int done) { told(made + done); }, cancel_, failure)) return false;
  if (!writer_->Write(*sink, frames, request_, cancel_, failure)) return false;
  if (zoom_ && !zoom_->Commit(failure)) return false;
  if (writer_->ExtraSteps() > 0) told(total);
  return true;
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
    case TExportFailure::None: break;
  }
  return "export failed";
}

}  // namespace kav
