#pragma once
// Rebuilds a project from a project file without a window (the command-line
// tool): guides, box, the photos in order with their offsets, work scale from
// the first photo, rotation last. A photo that is not where the file says is
// an error here; the editor asks the user for it instead.
#include <functional>
#include <string>
#include <vector>

#include "editor/items/PhotoLoad.h"
#include "editor/project/PrjRead.h"

namespace kav {

class TProject;

// What a load reads of each photo: its work picture, or (for an export, which
// decodes each photo itself at its frame's size) only its size, from the header.
// A project turned by other than quarter turns has its pictures decoded either way.
enum class TPhotoReading { Pictures, SizesOnly };

// The order every load rebuilds a project from its file in: the guides and the
// box, then the photos as `photos` adds them from the file's entries (false:
// the rebuild stops there), then the first photo made active and the rotation
// last, so the pictures turn once. `onOwnerThread` runs the project's steps on
// its thread; directly when empty.
struct TRebuildSteps {
  std::function<void(const std::function<void()>& work)> onOwnerThread;
  std::function<bool(const std::vector<TPhotoRequest>& requests)> photos;
};
bool RebuildProject(TProject& project, const TProjectState& file, const TRebuildSteps& steps);

bool LoadProject(const TProjectState& file, TProject& project, std::string& error,
                 const std::function<void(int done, int total)>& progress = {},
                 TPhotoReading reading = TPhotoReading::Pictures);

}  // namespace kav
