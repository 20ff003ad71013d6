#include "editor/project/PrjLoad.h"

#include "editor/items/PhotoLoad.h"
#include "editor/project/Project.h"

namespace kav {

bool LoadProject(const TProjectRecord& file, TProject& project, std::string& error,
                 const std::function<void(int done, int total)>& progress) {
  project.Reset();
  project.Guides().Assign(file.guides);
  project.SetCorners(file.corners);
  TLayerManagement& layers = project.Layers();
  const int total = static_cast<int>(file.items.size());
  for (int i = 0; i < total; ++i) {
    const TProjectRecordItem& entry = file.items[static_cast<size_t>(i)];
    if (progress) progress(i + 1, total);
    if (entry.name.empty()) continue;
    // Without a window nobody is asked for a moved photo: it is an error here.
    const TPhotoAdded added = AddPhoto(layers, {entry.name, entry.offset, std::nullopt}, {});
    switch (added.outcome) {
      case TPhotoOutcome::Missing:
        error = "photo not found: " + entry.name;
        return false;
      case TPhotoOutcome::Unreadable:
        error = "photo cannot be read: " + entry.name + (added.why.empty() ? "" : " (" + added.why + ")");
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
