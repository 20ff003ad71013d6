/*
 * Makes the tiled pyramids of a zoom view and swaps them in for the last export's. The calls go
 * Plan, Make, Commit: Plan settles crops and size, Make writes the pyramids and then the marker
 * into a hidden folder inside the target, and Commit renames that folder to its final name. made_
 * carries the state between them: while it is set the folder is not committed, and the destructor
 * deletes it, so a failed or cancelled export leaves the last tiles in place.
 */
#include "editor/export/ZoomPass.h"

#include <cstdio>
#include <random>
#include <system_error>

#include "common/AtomicFile.h"
#include "editor/project/Project.h"

namespace kav {

namespace fs = std::filesystem;

namespace {

// Small tiles: a zoomed view fetches little more than it shows.
constexpr int Tile = 126, Overlap = 1, Quality = 85;

// The pyramid of frame `index`, as the viewer names it.
std::string PyramidName(size_t index) {
  // Index 7 gives f007 and 1000 gives f1000: three digits are the least, not the most.
  char name[32];
  std::snprintf(name, sizeof name, "f%03zu", index);
  return name;
}

// Holds nothing but a folder path that does not change, so frames may come from several threads in
// any order; each index writes under its own name.
class TPyramidSink : public TFrameSink {
 public:
  explicit TPyramidSink(fs::path folder) : folder_(std::move(folder)) {}
  bool Take(size_t index, const IKImage& frame, TExportFailure& failure) override {
    const fs::path base = folder_ / PyramidName(index);
    if (IKDeepZoomSave(base, frame, Tile, Overlap, Quality)) return true;
    failure = {TExportFailure::Frame, base.string() + ".dzi",
               "the zoom tiles cannot be written" + (IKLastError().empty() ? std::string() : ": " + IKLastError())};
    return false;
  }

 private:
  fs::path folder_;
};

}  // namespace

TZoomPass::~TZoomPass() {
  std::error_code ec;
  if (!made_.empty()) fs::remove_all(made_, ec);
}

bool TZoomPass::CheckTarget(const fs::path& target, TExportFailure& failure) {
  std::error_code ec;
  const fs::path folder = target / Folder;
  // symlink_status looks at the name itself, so even a link that leads nowhere counts as in the
  // way, and a marker that is a link does not count as ours.
  if (!fs::exists(fs::symlink_status(folder, ec)) || fs::is_regular_file(fs::symlink_status(folder / Marker, ec)))
    return true;
  failure = {TExportFailure::Target, folder.string(), "a folder of that name that this program did not write is in the way"};
  return false;
}

bool TZoomPass::Plan(const TProject& project, int width, TExportFailure& failure) {
  plan_.SetHeadless(project, width);
  plan_.SetMaxSide(MaxWidth);
  if (!plan_.Plan(failure)) return false;
  // Never wider than the photo shows the box: a pyramid of enlarged pixels is only bytes.
  int widest = 0;
  for (const TFrameJob& job : plan_.Frames()) widest = std::max(widest, job.crop.Width());
  // If the first plan comes out 4000 wide and the widest crop is 3000 pixels, the project is
  // planned again at 3000.
  if (widest > 0 && widest < plan_.MovieWidth()) {
    plan_.SetOutputWidth(widest);
    return plan_.Plan(failure);
  }
  return true;
}

TZoomTiles TZoomPass::Tiles() const { return {plan_.MovieWidth(), plan_.MovieHeight(), Tile, Overlap, Folder}; }

bool TZoomPass::Make(const fs::path& target, const std::function<void(int done)>& progress,
                     const std::atomic<bool>& cancel, TExportFailure& failure,
                     const std::function<std::unique_ptr<TFrameSink>(TFrameSink&)>& through) {
  target_ = target;
  // A name of its own (two exports into one folder never meet), made with the
  // user's usual permissions: a web server must read what is published.
  std::random_device random;
  std::error_code ec;
  for (int attempt = 0; attempt < 100 && made_.empty(); ++attempt) {
    const fs::path folder = target / (".kavzoom_tiles-" + std::to_string(random()));
    if (fs::create_directory(folder, ec)) made_ = folder;
  }
  if (made_.empty()) {
    failure = {TExportFailure::Target, target.string(), "cannot make the zoom tiles' folder there"};
    return false;
  }
  TPyramidSink sink(made_);
  // Declared after sink and so destroyed before it, since the sink put in front may pass frames on
  // to it.
  const std::unique_ptr<TFrameSink> before = through ? through(sink) : nullptr;
  if (!plan_.MakeFrames(before ? *before : sink, progress, cancel, failure)) return false;
  std::string error;
  const std::string marker = "kavelin-tiles 1\nframes " +
                             std::to_string(plan_.Frames().size()) + "\n";
  // Written last, after every pyramid. Without it CheckTarget would refuse this folder at the next
  // export.
  if (!WriteFileAtomic(made_ / Marker, marker, error)) {
    failure = {TExportFailure::Frame, (made_ / Marker).string(), error};
    return false;
  }
  return true;
}

bool TZoomPass::Commit(TExportFailure& failure) {
  std::error_code ec;
  // Both names lie in the target folder, so the swap is made of renames and copies no tiles.
  const fs::path folder = target_ / Folder, old = made_.string() + "-old";
  if (fs::exists(fs::symlink_status(folder, ec))) {
    fs::rename(folder, old, ec);
    if (ec) {
      failure = {TExportFailure::Target, folder.string(), "the last zoom tiles cannot be replaced: " + ec.message()};
      return false;
    }
  }
  fs::rename(made_, folder, ec);
  if (ec) {
    fs::rename(old, folder, ec);  // the last ones stay as they were
    failure = {TExportFailure::Target, folder.string(), "the zoom tiles cannot be put in place"};
    return false;
  }
  // Committed: the destructor has nothing left to delete. Failing to remove the old tiles does not
  // fail the export.
  made_.clear();
  fs::remove_all(old, ec);
  return true;
}

}  // namespace kav
