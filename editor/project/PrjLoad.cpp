#include "editor/project/PrjLoad.h"

#include <filesystem>
#include <set>

#include "common/appUtil.h"
#include "editor/items/PhotoLoad.h"
#include "editor/project/Project.h"

namespace kav {

bool LoadProject(const TProjectState& file, TProject& project, std::string& error,
                 const std::function<void(int done, int total)>& progress, TPhotoReading reading) {
  project.Reset();
  project.Guides().Assign(file.guides);
  project.SetCorners(file.corners);
  TLayerManagement& layers = project.Layers();
  // Without a window nobody is asked for a moved photo: it is an error here,
  // told before anything is decoded. A second entry of a name already taken is
  // skipped (the editor skips it too) before it costs a decode.
  std::vector<const TPhotoState*> entries;
  std::set<std::string> names;
  for (const TPhotoState& entry : file.photos) {
    if (entry.path.empty()) continue;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(entry.path, ec)) {
      error = "photo not found: " + entry.path;
      return false;
    }
    if (names.insert(ExtractItemName(entry.path)).second) entries.push_back(&entry);
  }
  std::vector<std::string> paths;
  for (const TPhotoState* entry : entries) paths.push_back(entry->path);
  // Two photos decode at a time; they join the collection in order.
  if (!paths.empty()) layers.SetWorkScale(FitScale(paths.front()));
  const double scale = layers.GetWorkScale();
  const bool sizesOnly = reading == TPhotoReading::SizesOnly && file.rotation % 9000 == 0;
  std::vector<std::optional<TDecodedPhoto>> decoded =
      DecodePhotos(paths, scale, 2, [&](int done) {
        if (progress) progress(done, static_cast<int>(paths.size()));
      }, sizesOnly ? &TLayerItemObject::MeasurePhoto : &TLayerItemObject::DecodePhoto);
  for (size_t at = 0; at < entries.size(); ++at) {
    const TPhotoState& entry = *entries[at];
    TPhotoRequest request{entry, std::nullopt};
    request.decoded = [&decoded, at, scale](const std::string&, double used) {
      return used == scale ? std::move(decoded[at]) : std::nullopt;
    };
    const TPhotoAdded added = AddPhoto(layers, request, {});
    switch (added.outcome) {
      case TPhotoOutcome::Missing:
        error = "photo not found: " + entry.path;
        return false;
      case TPhotoOutcome::Unreadable:
        error = "photo cannot be read: " + entry.path + (added.why.empty() ? "" : " (" + added.why + ")");
        return false;
      case TPhotoOutcome::NotUnique:  // the editor skips these too
      case TPhotoOutcome::Added:
        break;
    }
  }
  layers.SetActiveIndex(0);
  project.SetRotation(file.rotation);
  return true;
}

}  // namespace kav
