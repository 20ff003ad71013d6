#pragma once
// Rebuilds a project from a project file without a window (the command-line
// tool): guides, box, the photos in order with their offsets, work scale from
// the first photo, rotation last. A photo that is not where the file says is
// an error here; the editor asks the user for it instead.
#include <functional>
#include <string>

#include "editor/project/PrjRead.h"

namespace kav {

class TProject;

// What a load reads of each photo: its work picture, or (for an export, which
// decodes each photo itself at its frame's size) only its size, from the header.
// A project turned by other than quarter turns has its pictures decoded either way.
enum class TPhotoReading { Pictures, SizesOnly };

bool LoadProject(const TProjectState& file, TProject& project, std::string& error,
                 const std::function<void(int done, int total)>& progress = {},
                 TPhotoReading reading = TPhotoReading::Pictures);

}  // namespace kav
