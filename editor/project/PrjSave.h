#pragma once
// The project file (.kvj): the photos by full path with their offsets, the
// rotation, the guide lines and the trimming box, as INI text.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/IniFile.h"
#include "editor/items/LayerItemObject.h"
#include "editor/workarea/BandGeometry.h"

namespace kav {

struct TProjectItem {
  std::string fileName;  // full path of the photo
  TPoint offset;         // work pixels
};

struct TProjectGuide {
  int type = 0;  // 1 horizontal, 0 vertical
  double scale = 0;
};

struct TProjectData {
  std::vector<TProjectItem> items;
  int32_t rotation = 0;
  std::vector<TProjectGuide> guides;
  TBandCorners corners;
};

// The sections and keys in the order the file lists them.
TIniFile ProjectToIni(const TProjectData& project);
// Replaces the file as a whole: no key of an earlier, larger project survives,
// and a failed write leaves the earlier file as it was.
bool WriteProjectFile(const std::filesystem::path& path, const TProjectData& project, std::string& error);

}  // namespace kav
