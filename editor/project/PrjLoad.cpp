#include "editor/project/PrjLoad.h"

#include <system_error>

#include "common/appUtil.h"
#include "editor/project/Project.h"

namespace kav {

bool LoadProject(const TProjectFile& file, TProject& project, std::string& error,
                 const std::function<void(int done, int total)>& progress) {
  project.Reset();
  project.Guides().Assign(file.guides);
  project.SetCorners(file.corners);
  TLayerManagement& layers = project.Layers();
  const int total = static_cast<int>(file.items.size());
  for (int i = 0; i < total; ++i) {
    const TProjectFileItem& entry = file.items[static_cast<size_t>(i)];
    if (progress) progress(i + 1, total);
    if (entry.name.empty()) continue;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(entry.name, ec)) {
      error = "photo not found: " + entry.name;
      return false;
    }
    const std::string name = ExtractItemName(entry.name);
    if (!layers.IsUniqueItemName(name)) continue;  // the editor skips these too
    if (layers.Count() == 0) layers.SetWorkScale(FitScale(entry.name));
    layers.Add(name, entry.name, TLayerItemObject::DecodePhoto(entry.name, layers.GetWorkScale()));
    TLayerItemObject* item = layers.FindByName(name);
    if (!item || !item->DisplayBitmap() || item->DisplayBitmap()->Empty()) {
      error = "photo cannot be read: " + entry.name;
      return false;
    }
    item->SetOffset(entry.offset);
  }
  layers.SetActiveIndex(0);
  project.SetRotation(file.rotation);
  return true;
}

}  // namespace kav
