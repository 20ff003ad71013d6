#pragma once
// Reading a project file (.kvj) with the project file's reading rules: names
// without regard to case, trimmed values, the integer and number rules, and the
// defaults of every key. The load worker rebuilds the project from this.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/IniFile.h"
#include "editor/items/LayerItemObject.h"
#include "editor/workarea/BandGeometry.h"
#include "editor/workarea/GuideList.h"

namespace kav {

struct TProjectFileItem {
  std::string name;  // the stored photo path; empty entries are skipped by the load
  TPoint offset;
};

struct TProjectFile {
  int32_t itemCount = -1;               // as stored
  std::vector<TProjectFileItem> items;  // one per index below the item count
  int32_t rotation = 0;
  std::vector<TGuide> guides;           // those with both a type and a scale
  TBandCorners corners;
};

TProjectFile ProjectFromIni(const TIniFile& ini);
// False (with `error`) when the file is missing or cannot be decoded.
bool ReadProjectFile(const std::filesystem::path& path, TProjectFile& project, std::string& error);

}  // namespace kav
