/*
 * Loads one saved project and prints what it holds, as indented text or as JSON. ProjectCommand
 * sorts the arguments, reads the file and hands the loaded state to one of two printers; results
 * go to one stream and complaints to the other. Both printers pass over photo entries without a
 * path but number the rest by their place in the full list. Hotspot keys refer to photos by name
 * and are turned into those same numbers, so the parts of the output can be matched up.
 */
#include "tools/ProjectCommand.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "common/IniFile.h"
#include "common/TextCodec.h"
#include "common/appUtil.h"
#include "editor/project/PrjRead.h"

namespace kav {

// Returns the text with its quotes included. Bytes from 0x80 up are taken a whole character at a
// time, the rest one by one with the escapes JSON asks for.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      // JSON is UTF-8: a byte that starts no valid character (a path in
      // another encoding) stands as U+FFFD.
      const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      // Near the end of the text substr returns fewer bytes than asked, and the size test below
      // then rejects the cut-off character.
      const std::string_view character = std::string_view(text).substr(i, length);
      // The range test drops stray continuation bytes and leads that UTF-8 never uses, such as
      // 0xC0 or 0xF5.
      const bool valid = c >= 0xC2 && c <= 0xF4 && character.size() == length && IsValidUtf8(character);
      out += valid ? std::string(character) : std::string("\xEF\xBF\xBD");
      // A bad byte advances by one only, so what follows is kept: E9 41 gives U+FFFD and then A.
      i += valid ? length : 1;
      continue;
    }
    ++i;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

namespace {

constexpr const char* Usage = "usage: kavelin-cli project [--json] FILE.kvj\n";

// JSON has no way to write infinity or NaN, so those become null. The text printer shares this and
// shows the same word.
std::string Number(double value) { return std::isfinite(value) ? FormatIniFloat(value) : "null"; }

// A directory counts as missing. With the error code passed in, a path that can't be examined
// gives false instead of throwing.
bool PhotoExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// Anything but the horizontal type reads as vertical.
const char* GuideTypeName(int type) { return type == GuideHorizontal ? "horizontal" : "vertical"; }

// A key's photo as the items list numbers it; -1 when it has none.
long KeyIndex(const TProjectState& p, const THotspotKey& key) {
  // Of two photos with the same name, the earlier one is found. Entries without a path never match
  // but still take up a number.
  for (size_t i = 0; i < p.photos.size(); ++i)
    if (!p.photos[i].path.empty() && p.photos[i].name == key.photo) return static_cast<long>(i);
  return -1;
}

// Continues the object PrintJson has open, so it begins with a comma and leaves none behind.
void PrintHotspotsJson(const TProjectState& p, std::ostream& out) {
  out << ",\n  \"hotspots\": [";
  for (size_t h = 0; h < p.hotspots.size(); ++h) {
    const THotspot& spot = p.hotspots[h];
    out << (h ? ",\n" : "\n") << "    {\"label\": " << JsonString(spot.label) << ", \"link\": " << JsonString(spot.link)
        << ", \"points\": [";
    // Keys can be skipped, so the comma depends on what was printed and not on the position in the
    // list.
    bool first = true;
    for (const THotspotKey& key : spot.keys) {
      const long index = KeyIndex(p, key);
      // A key whose photo isn't in the list is left out of the output.
      if (index < 0) continue;
      out << (first ? "" : ", ") << "{\"index\": " << index;
      // A hidden key is written without a position.
      if (key.hidden)
        out << ", \"hidden\": true}";
      else
        out << ", \"x\": " << Number(key.x) << ", \"y\": " << Number(key.y) << "}";
      first = false;
    }
    out << "]}";
  }
  out << (p.hotspots.empty() ? "]" : "\n  ]");
}

// The count is printed as passed in and isn't recomputed from the items written.
void PrintJson(const std::string& file, const TProjectState& p, int32_t itemCount, std::ostream& out) {
  out << "{\n  \"file\": " << JsonString(file) << ",\n  \"itemCount\": " << itemCount << ",\n  \"items\": [";
  bool first = true;
  for (size_t i = 0; i < p.photos.size(); ++i) {
    const TPhotoState& item = p.photos[i];
    if (item.path.empty()) continue;  // the load skips empty entries
    // The index isn't closed up over skipped entries: with the second of three empty, the items
    // are 0 and 2.
    out << (first ? "\n" : ",\n") << "    {\"index\": " << i << ", \"name\": " << JsonString(item.name)
        << ", \"path\": " << JsonString(item.path) << ", \"x\": " << FormatIniFloat(item.ExactX())
        << ", \"y\": " << FormatIniFloat(item.ExactY())
        << ", \"exists\": " << (PhotoExists(item.path) ? "true" : "false") << "}";
    first = false;
  }
  // If first is still set, no item was written and the list closes as a plain [].
  out << (first ? "]" : "\n  ]") << ",\n  \"rotation\": " << p.rotation << ",\n  \"rows\": " << p.rowCount
      << ",\n  \"guides\": [";
  for (size_t i = 0; i < p.guides.size(); ++i)
    out << (i ? ",\n" : "\n") << "    {\"type\": \"" << GuideTypeName(p.guides[i].type)
        << "\", \"scale\": " << Number(p.guides[i].scale) << "}";
  out << (p.guides.empty() ? "]" : "\n  ]") << ",\n  \"trimBox\": {\"p1x\": " << Number(p.corners.p1x)
      << ", \"p1y\": " << Number(p.corners.p1y) << ", \"p2x\": " << Number(p.corners.p2x)
      << ", \"p2y\": " << Number(p.corners.p2y) << "}";
  PrintHotspotsJson(p, out);
  // With no reference set, a bare null is written and not an empty string.
  out << ",\n  \"backdrop\": {\"mode\": " << JsonString(BackdropModeText(p.backdrop)) << ", \"shadow\": \""
      << ShadowText(p.backdrop.shadow) << "\", \"evenLight\": " << (p.backdrop.evenLight ? "true" : "false")
      << ", \"reference\": " << (p.backdrop.reference.empty() ? "null" : JsonString(p.backdrop.reference)) << "}";
  out << "\n}\n";
}

void PrintText(const std::string& file, const TProjectState& p, std::ostream& out) {
  size_t named = 0;
  // Counts only the entries listed below, so the heading agrees with the lines under it.
  for (const auto& item : p.photos) named += item.path.empty() ? 0 : 1;
  out << "Project " << file << "\n" << "Photos: " << named << "\n";
  for (size_t i = 0; i < p.photos.size(); ++i) {
    const TPhotoState& item = p.photos[i];
    if (item.path.empty()) continue;
    out << "  " << i << "  " << item.path << "  offset (" << item.offset.x << ", " << item.offset.y << ")"
        << (PhotoExists(item.path) ? "" : "  [missing]") << "\n";
  }
  // Rotation is held in hundredths of a degree: 4500 is 45 degrees.
  out << "Rotation: " << p.rotation << " (" << Number(p.rotation / 100.0) << " degrees counter-clockwise)\n";
  out << "Rows: " << p.rowCount << "\n";
  out << "Backdrop: " << BackdropModeText(p.backdrop) << ", shadow " << ShadowText(p.backdrop.shadow)
      << (p.backdrop.evenLight ? ", even light" : "")
      << (p.backdrop.reference.empty() ? "" : ", keyed against " + p.backdrop.reference) << "\n";
  out << "Hotspots: " << p.hotspots.size() << "\n";
  for (const THotspot& spot : p.hotspots) {
    // Keys without a matching photo are dropped here too, so a hotspot may show no numbers at all.
    out << "  " << spot.label << (spot.link.empty() ? "" : "  -> " + spot.link) << "  (keys on";
    for (const THotspotKey& key : spot.keys)
      if (const long index = KeyIndex(p, key); index >= 0) out << " " << index << (key.hidden ? " hidden" : "");
    out << ")\n";
  }
  out << "Guides: " << p.guides.size() << "\n";
  for (const TGuide& g : p.guides) out << "  " << GuideTypeName(g.type) << " at " << Number(g.scale) << "\n";
  out << "Trimming box: (" << Number(p.corners.p1x) << ", " << Number(p.corners.p1y) << ") to ("
      << Number(p.corners.p2x) << ", " << Number(p.corners.p2y) << ")\n";
}

}  // namespace

// Returns 0 when the project was printed, 1 when it couldn't be read and 2 for wrong arguments.
// Missing photos are reported in the output and don't change the result.
int ProjectCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  bool json = false;
  std::vector<std::string> files;
  // Starts past args[0]. Options may stand before or after the file, and a name with a single dash
  // counts as a file.
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--json")
      json = true;
    else if (args[i].starts_with("--")) {
      err << "kavelin-cli: unknown option " << args[i] << "\n" << Usage;
      return 2;
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.size() != 1) {
    err << "kavelin-cli: give exactly one project file\n" << Usage;
    return 2;
  }
  TProjectState project;
  std::string error;
  int32_t itemCount = -1;
  // Nothing goes to out before the read succeeds, so a failure leaves no half-written JSON.
  if (!ReadProjectFile(files[0], project, error, &itemCount)) {
    err << "kavelin-cli: cannot read the project file: " << error << "\n";
    return 1;
  }
  if (json)
    PrintJson(files[0], project, itemCount, out);
  else
    PrintText(files[0], project, out);
  return 0;
}

}  // namespace kav
