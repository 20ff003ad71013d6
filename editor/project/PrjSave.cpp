#include "editor/project/PrjSave.h"

#include "editor/project/Project.h"

namespace kav {

TIniFile ProjectToIni(const TProjectState& p) {
  TIniFile ini;
  ini.WriteInteger("project", "itemCount", static_cast<int64_t>(p.photos.size()));
  ini.WriteInteger("project", "itemRotate", p.rotation);
  // One row writes the file as it always was; rows the photos no longer fill (one was removed) are one row.
  if (p.rowCount > 1 && p.RowsHold()) ini.WriteInteger("project", "rowCount", p.rowCount);
  for (size_t i = 0; i < p.photos.size(); ++i) {
    const std::string section = "projectItem" + std::to_string(i);
    ini.WriteString(section, "name", p.photos[i].path);
    ini.WriteFloat(section, "x", p.photos[i].offset.x);
    ini.WriteFloat(section, "y", p.photos[i].offset.y);
    // The offset with its fraction beside the whole pixels older readers take.
    if (p.photos[i].fractionX != 0 || p.photos[i].fractionY != 0) {
      ini.WriteFloat(section, "xExact", p.photos[i].ExactX());
      ini.WriteFloat(section, "yExact", p.photos[i].ExactY());
    }
  }
  ini.WriteInteger("guideLine", "count", static_cast<int64_t>(p.guides.size()));
  for (size_t i = 0; i < p.guides.size(); ++i) {
    const std::string section = "guideItem" + std::to_string(i);
    ini.WriteInteger(section, "type", p.guides[i].type);
    ini.WriteFloat(section, "scale", p.guides[i].scale);
  }
  // A backdrop as shot writes no section: older files stay as they were.
  if (p.backdrop != TBackdropSetting{}) {
    ini.WriteString("backdrop", "mode", BackdropModeText(p.backdrop));
    ini.WriteString("backdrop", "shadow", ShadowText(p.backdrop.shadow));
    ini.WriteInteger("backdrop", "evenLight", p.backdrop.evenLight ? 1 : 0);
    if (!p.backdrop.reference.empty()) ini.WriteString("backdrop", "reference", p.backdrop.reference);
  }
  // Only a project with hotspots has the section: older files stay as they were.
  if (!p.hotspots.empty()) ini.WriteInteger("hotspots", "count", static_cast<int64_t>(p.hotspots.size()));
  for (size_t i = 0; i < p.hotspots.size(); ++i) {
    const std::string section = "hotspot" + std::to_string(i);
    ini.WriteString(section, "label", p.hotspots[i].label);
    ini.WriteString(section, "link", p.hotspots[i].link);
    ini.WriteString(section, "points", HotspotPointsText(p.hotspots[i], p.photos));
  }
  ini.WriteFloat("trimBox", "p1x", p.corners.p1x);
  ini.WriteFloat("trimBox", "p1y", p.corners.p1y);
  ini.WriteFloat("trimBox", "p2x", p.corners.p2x);
  ini.WriteFloat("trimBox", "p2y", p.corners.p2y);
  return ini;
}

bool WriteProjectFile(const std::filesystem::path& path, const TProjectState& project, std::string& error) {
  if (path.empty()) {
    error = "no file name";
    return false;
  }
  return ProjectToIni(project).SaveToFile(path, error);
}

bool TPrjSave::Save(const std::filesystem::path& path, std::string& error) const {
  return WriteProjectFile(path, project_.State(), error);
}

}  // namespace kav
