#include "editor/project/PrjRead.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "common/AtomicFile.h"
#include "common/TextCodec.h"

namespace kav {

namespace {

// The most hotspots a project file is read for.
constexpr int32_t MaxHotspots = 1000;

std::vector<THotspot> HotspotsFromIni(const TIniFile& ini, const std::vector<std::string>& names) {
  std::vector<THotspot> spots;
  const int32_t count = std::min(ini.ReadInteger("hotspots", "count", 0), MaxHotspots);
  for (int32_t i = 0; i < count; ++i) {
    const std::string section = "hotspot" + std::to_string(i);
    if (!ini.SectionExists(section)) continue;
    THotspot spot;
    spot.label = CleanHotspotLabel(ini.ReadString(section, "label", ""));
    // A link a page must not open is left out, never published.
    if (const std::string link = ini.ReadString(section, "link", ""); SafeHotspotLink(link)) spot.link = link;
    spot.keys = ParseHotspotPoints(ini.ReadString(section, "points", ""), names).value_or(std::vector<THotspotKey>{});
    spots.push_back(std::move(spot));
  }
  return spots;
}

// The offset's fraction, where the file has the exact offset and it still
// rounds to the whole pixels (a writer that knows nothing of it may have moved
// the photo since: its whole pixels then hold).
void ReadFraction(const TIniFile& ini, const std::string& section, TPhotoState& photo) {
  const double x = ini.ReadFloat(section, "xExact", NAN), y = ini.ReadFloat(section, "yExact", NAN);
  if (!(std::abs(x - photo.offset.x) <= 0.5 && std::abs(y - photo.offset.y) <= 0.5)) return;
  TPhotoState exact = photo;
  exact.SetExact(x, y);
  if (exact.offset == photo.offset) photo = exact;
}

}  // namespace

TProjectState ProjectFromIni(const TIniFile& ini, int32_t* storedCount) {
  TProjectState p;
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
  const int32_t itemCount = ini.ReadInteger("project", "itemCount", -1);
  if (storedCount) *storedCount = itemCount;
  std::vector<std::string> names;  // by the entry's place in the file, for the hotspots' keys
  for (int32_t i = 0; i < std::min(itemCount, MaxProjectEntries); ++i) {
    const std::string section = "projectItem" + std::to_string(i);
    names.emplace_back();
    if (!ini.SectionExists(section)) continue;
    p.photos.push_back(TPhotoState::FromPath(ini.ReadString(section, "name", ""),
                                             {ini.ReadInteger(section, "x", 0), ini.ReadInteger(section, "y", 0)}));
    ReadFraction(ini, section, p.photos.back());
    names.back() = p.photos.back().name;
  }
  p.rotation = ini.ReadInteger("project", "itemRotate", 0);
  p.rowCount = ini.ReadInteger("project", "rowCount", 1);
  p.hotspots = HotspotsFromIni(ini, names);
  // Values that ValueError refuses stay at their defaults here.
  ParseBackdropMode(ini.ReadString("backdrop", "mode", "keep"), p.backdrop);
  p.backdrop.shadow = ParseShadow(ini.ReadString("backdrop", "shadow", "keep")).value_or(TBackdropSetting::Shadow::Keep);
  p.backdrop.evenLight = ini.ReadInteger("backdrop", "evenLight", 0) == 1;
  p.backdrop.reference = ini.ReadString("backdrop", "reference", "");
  return p;
}

namespace {

// Values no project holds: past these, arithmetic on offsets and the box would
// overflow, so the file is refused, naming the line.
constexpr int32_t MaxOffset = 1000000;  // work pixels
constexpr double MaxCorner = 100.0;     // the box's corners, as fractions of the work area
constexpr int32_t MaxRotation = 36000;
constexpr int32_t MaxRows = 64;

std::string OutOfRange(std::string_view section, std::string_view key, const TIniFile& ini) {
  return "[" + std::string(section) + "] " + std::string(key) + "=" + ini.ReadString(section, key, "") +
         ": out of range";
}

std::string ValueError(const TIniFile& ini) {
  for (const char* key : {"p1x", "p1y", "p2x", "p2y"}) {
    const double v = ini.ReadFloat("trimBox", key, 0.5);
    if (!std::isfinite(v) || std::abs(v) > MaxCorner) return OutOfRange("trimBox", key, ini);
  }
  if (std::abs(static_cast<int64_t>(ini.ReadInteger("project", "itemRotate", 0))) > MaxRotation)
    return OutOfRange("project", "itemRotate", ini);
  const int32_t rows = ini.ReadInteger("project", "rowCount", 1);
  if (rows < 1 || rows > MaxRows) return OutOfRange("project", "rowCount", ini);
  const int32_t count = std::min(ini.ReadInteger("project", "itemCount", -1), MaxProjectEntries);
  for (int32_t i = 0; i < count; ++i) {
    const std::string section = "projectItem" + std::to_string(i);
    if (!ini.SectionExists(section)) continue;
    for (const char* key : {"x", "y"})
      if (std::abs(static_cast<int64_t>(ini.ReadInteger(section, key, 0))) > MaxOffset)
        return OutOfRange(section, key, ini);
  }
  TBackdropSetting backdrop;
  if (!ParseBackdropMode(ini.ReadString("backdrop", "mode", "keep"), backdrop)) return OutOfRange("backdrop", "mode", ini);
  if (!ParseShadow(ini.ReadString("backdrop", "shadow", "keep"))) return OutOfRange("backdrop", "shadow", ini);
  if (const int32_t even = ini.ReadInteger("backdrop", "evenLight", 0); even != 0 && even != 1)
    return OutOfRange("backdrop", "evenLight", ini);
  const int32_t spots = std::min(ini.ReadInteger("hotspots", "count", 0), MaxHotspots);
  for (int32_t i = 0; i < spots; ++i) {
    const std::string section = "hotspot" + std::to_string(i);
    if (ini.SectionExists(section) && !ParseHotspotPoints(ini.ReadString(section, "points", ""), {}))
      return "[" + section + "] points=" + ini.ReadString(section, "points", "") + ": not a list of ITEM:X:Y";
  }
  return {};
}

// How many of the file's photos exist when it is read as `text`.
int PhotosFound(const std::string& text) {
  int found = 0;
  std::error_code ec;
  for (const TPhotoState& photo : ProjectFromIni(TIniFile::FromText(text)).photos)
    found += !photo.path.empty() && std::filesystem::exists(photo.path, ec);
  return found;
}

// A file without a byte order mark is code page 932 as Windows (and this
// program) writes it, or UTF-8 written by another tool. Text that is only one
// of the two is read as that; text that is both is read as UTF-8 only when that
// finds more of its photos, so a file of ours always reads back as written.
bool DecodeProjectText(const std::string& bytes, std::string& text) {
  constexpr std::string_view bom = "\xEF\xBB\xBF";
  if (bytes.starts_with(bom)) {
    text = bytes.substr(bom.size());
    return true;
  }
  std::optional<std::string> cp932 = Cp932ToUtf8(bytes);
  if (!IsValidUtf8(bytes)) {
    if (cp932) text = std::move(*cp932);
    return cp932.has_value();
  }
  if (!cp932 || *cp932 == bytes || PhotosFound(bytes) > PhotosFound(*cp932))
    text = bytes;
  else
    text = std::move(*cp932);
  return true;
}

}  // namespace

bool ReadProjectFile(const std::filesystem::path& path, TProjectState& project, std::string& error,
                     int32_t* storedCount) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes, error, MaxProjectFileBytes)) {
    std::error_code ec;
    if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec))
      error = path.string() + ": not a project file";
    return false;
  }
  if (!ReadProjectBytes(bytes, project, error, storedCount)) {
    error = path.string() + ": " + error;
    return false;
  }
  return true;
}

bool ReadProjectBytes(const std::string& bytes, TProjectState& project, std::string& error, int32_t* storedCount) {
  std::string text;
  if (!DecodeProjectText(bytes, text)) {
    error = "cannot decode the text";
    return false;
  }
  const TIniFile ini = TIniFile::FromText(text);
  error = ValueError(ini);
  if (!error.empty()) return false;
  project = ProjectFromIni(ini, storedCount);
  size_t named = 0;
  for (const TPhotoState& photo : project.photos) named += photo.path.empty() ? 0 : 1;
  if (project.rowCount > 1 && named % static_cast<size_t>(project.rowCount) != 0) {
    error = "[project] rowCount=" + std::to_string(project.rowCount) + ": " + std::to_string(named) +
            " photos do not make rows of one count";
    return false;
  }
  return true;
}

}  // namespace kav
