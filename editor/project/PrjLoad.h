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

bool LoadProject(const TProjectRecord& file, TProject& project, std::string& error,
                 const std::function<void(int done, int total)>& progress = {});

}  // namespace kav
