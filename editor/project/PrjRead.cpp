#include "editor/project/PrjRead.h"

#include <algorithm>

namespace kav {

TProjectRecord ProjectFromIni(const TIniFile& ini) {
  TProjectRecord p;
  const int32_t guideCount = ini.ReadInteger("guideLine", "count", -1);
  // Every entry below the count that the file has is read, gaps skipped; a huge
  // count must not keep the load busy with entries that are not there.
  for (int32_t j = 0; j < std::min(guideCount, MaxProjectEntries); ++j) {
    const std::string section = "guideItem" + std::to_string(j);
    if (!ini.SectionExists(section)) continue;
    const int32_t type = ini.ReadInteger(section, "type", -1);
    const double scale = ini.ReadFloat(section, "scale", -1.0);
    if (type != -1 && scale != -1.0) p.guides.push_back({type, scale});
  }
  p.corners.p1x = ini.ReadFloat("trimBox", "p1x", 0.05);
  p.corners.p1y = ini.ReadFloat("trimBox", "p1y", 0.05);
  p.corners.p2x = ini.ReadFloat("trimBox", "p2x", 0.95);
  p.corners.p2y = ini.ReadFloat("trimBox", "p2y", 0.95);
  p.itemCount = ini.ReadInteger("project", "itemCount", -1);
  for (int32_t i = 0; i < std::min(p.itemCount, MaxProjectEntries); ++i) {
    const std::string section = "projectItem" + std::to_string(i);
    if (!ini.SectionExists(section)) continue;
    p.items.push_back({ini.ReadString(section, "name", ""),
                       {ini.ReadInteger(section, "x", 0), ini.ReadInteger(section, "y", 0)}});
  }
  p.rotation = ini.ReadInteger("project", "itemRotate", 0);
  return p;
}

bool ReadProjectFile(const std::filesystem::path& path, TProjectRecord& project, std::string& error) {
  TIniFile ini;
  if (!ini.LoadFromFile(path, error)) return false;
  project = ProjectFromIni(ini);
  return true;
}

}  // namespace kav
