/*
 * Fills a project from its saved state in a fixed order, with the photo step supplied by the
 * caller. LoadProject is the windowless caller: it clears the project, checks all paths, then
 * decodes or measures the photos one after another and reports the first failure through error.
 * RebuildProject knows nothing of the cause; a false from the photo step simply ends it before the
 * active photo and rotation are set.
 */
#include "editor/project/PrjLoad.h"

#include <filesystem>
#include <set>

#include "common/appUtil.h"
#include "editor/project/Project.h"

namespace kav {

bool RebuildProject(TProject& project, const TProjectState& file, const TRebuildSteps& steps) {
  auto owner = [&](const std::function<void()>& work) {
    if (steps.onOwnerThread)
      steps.onOwnerThread(work);
    else
      work();
  };
  owner([&] {
    project.Guides().Assign(file.guides);
    project.SetCorners(file.corners);
    project.SetRowCount(file.rowCount);
    project.SetHotspots(file.hotspots);
    project.SetBackdrop(file.backdrop);
  });
  std::vector<TPhotoRequest> requests;
  for (const TPhotoState& entry : file.photos) requests.push_back({entry, std::nullopt});
  // Stopping here leaves the guides, box and other settings already assigned, so after a false the
  // project is only partly rebuilt.
  if (steps.photos && !steps.photos(requests)) return false;
  owner([&] {
    project.Layers().SetActiveIndex(0);
    project.SetRotation(file.rotation);
  });
  return true;
}

namespace {

// Without a window nobody is asked for a moved photo: it is an error here,
// told before anything is decoded. A second entry of a name already taken is
// skipped (the editor skips it too) before it costs a decode.
bool HeadlessRequests(const std::vector<TPhotoRequest>& entries, std::vector<TPhotoRequest>& requests,
                      std::string& error) {
  std::set<std::string> names;
  for (const TPhotoRequest& entry : entries) {
    const std::string& path = entry.photo.path;
    if (path.empty()) continue;
    std::error_code ec;
    // The error_code form does not throw; a path that cannot be examined counts as not found.
    if (!std::filesystem::is_regular_file(path, ec)) {
      error = "photo not found: " + path;
      return false;
    }
    // insert reports false for a name already in the set, so the first entry in file order is the
    // one kept.
    if (names.insert(ExtractItemName(path)).second) requests.push_back(entry);
  }
  return true;
}

}  // namespace

bool LoadProject(const TProjectState& file, TProject& project, std::string& error,
                 const std::function<void(int done, int total)>& progress, TPhotoReading reading) {
  project.Reset();
  TRebuildSteps steps;
  steps.photos = [&](const std::vector<TPhotoRequest>& entries) {
    std::vector<TPhotoRequest> requests;
    if (!HeadlessRequests(entries, requests, error)) return false;
    const int total = static_cast<int>(requests.size());
    TPhotoSequence sequence;
    // Only rotations that are multiples of 9000 can do with sizes: 18000 leaves remainder 0 and
    // measures, 4500 does not and decodes.
    sequence.read = reading == TPhotoReading::SizesOnly && file.rotation % 9000 == 0 ? &TLayerItemObject::MeasurePhoto
                                                                                      : &TLayerItemObject::DecodePhoto;
    sequence.ahead = 2;
    int done = 0;
    sequence.after = [&](size_t, const TPhotoAdded& added) {
      switch (added.outcome) {
        case TPhotoOutcome::Missing:
          error = "photo not found: " + added.path;
          return false;
        case TPhotoOutcome::Unreadable:
          error = "photo cannot be read: " + added.path + (added.why.empty() ? "" : " (" + added.why + ")");
          return false;
        case TPhotoOutcome::NotUnique:  // the editor skips these too
        case TPhotoOutcome::Added:
          break;
      }
      // Entries reported as NotUnique advance the count too, as total includes every request.
      if (progress) progress(++done, total);
      return true;
    };
    LoadPhotos(project.Layers(), requests, {}, sequence);
    // Success is judged by error alone, so the caller has to pass it in empty; old text in it
    // would make this load fail.
    return error.empty();
  };
  return RebuildProject(project, file, steps);
}

}  // namespace kav
