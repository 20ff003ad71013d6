#pragma once
// The project file (.kvj): a project's state as INI text: the photos by full
// path with their offsets, the rotation, the guide lines and the trimming box.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/IniFile.h"
#include "editor/project/ProjectState.h"

namespace kav {

// The sections and keys in the order the file lists them.
TIniFile ProjectToIni(const TProjectState& project);
// Replaces the file as a whole: no key of an earlier, larger project survives,
// and a failed write leaves the earlier file as it was.
bool WriteProjectFile(const std::filesystem::path& path, const TProjectState& project, std::string& error);

class TProject;
// The project writer: writes the open project to `path`. The caller decides
// what a successful write means for the project's name and saved state.
class TPrjSave {
 public:
  explicit TPrjSave(const TProject& project) : project_(project) {}
  bool Save(const std::filesystem::path& path, std::string& error) const;

 private:
  const TProject& project_;
};

}  // namespace kav
