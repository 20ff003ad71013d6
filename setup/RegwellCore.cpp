/*
 * Registers the project file type for one user by writing a MIME package, a desktop entry and a
 * default application line under the data and config folders. RunRegwell does the steps in order
 * and stops at the first write or read that fails, with its text in error; files written before
 * that stay. The other functions build the file texts or find the folders.
 */
#include "setup/RegwellCore.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/AtomicFile.h"
#include "common/appUtil.h"

namespace kav {

namespace fs = std::filesystem;

namespace {

// The MIME package and the desktop entry spell this type out in their own texts, so a change here
// must be made there too.
constexpr const char* MimeType = "application/x-kavelin-project";
constexpr const char* DesktopId = "kavelin.desktop";

// Only an absolute path is taken from the variable; unset, empty or relative values fall back to
// the folder under HOME, or under / when HOME is missing.
fs::path FromEnvironment(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  if (value && *value == '/') return value;
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/") / fallback;
}

// The folder's error code is not looked at, because a folder that couldn't be made makes the write
// fail.
bool WriteText(const fs::path& path, const std::string& text, std::string& error) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  return WriteFileAtomic(path, text, error);
}

// $XDG_CONFIG_HOME/mimeapps.list with the editor as the type's default; every
// other line stays as it was.
std::string WithDefaultApplication(const std::string& list) {
  std::istringstream in(list);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const std::string entry = std::string(MimeType) + "=" + DesktopId;
  bool inDefaults = false, placed = false;
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    if (!line.empty() && line.front() == '[') {
      // Another group begins and the type had no line yet, so the entry closes the defaults group,
      // right above the new header.
      if (inDefaults && !placed) out.push_back(entry), placed = true;
      inDefaults = line == "[Default Applications]";
    } else if (inDefaults && line.starts_with(std::string(MimeType) + "=")) {
      // The first line for the type is replaced in place and further ones are dropped. Lines for
      // it in other groups don't get here and stay.
      if (!placed) out.push_back(entry), placed = true;
      continue;
    }
    out.push_back(line);
  }
  if (inDefaults && !placed) out.push_back(entry), placed = true;
  // The list has no defaults group, or is empty: one is added at the end, after a blank line if
  // there is text before it.
  if (!placed) {
    if (!out.empty() && !out.back().empty()) out.push_back("");
    out.push_back("[Default Applications]");
    out.push_back(entry);
  }
  std::string text;
  for (const std::string& line : out) text += line + "\n";
  return text;
}

}  // namespace

TRegwellPlaces RegwellPlacesFromEnvironment(const fs::path& programFolder) {
  return {programFolder, FromEnvironment("XDG_DATA_HOME", ".local/share"), FromEnvironment("XDG_CONFIG_HOME", ".config")};
}

std::string KavelinMimePackage() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
         "  <mime-type type=\"application/x-kavelin-project\">\n"
         "    <comment>Kavelin project</comment>\n"
         "    <comment xml:lang=\"ja\">カベリンプロジェクトファイル</comment>\n"
         "    <icon name=\"application-x-kavelin-project\"/>\n"
         "    <glob pattern=\"*.kvj\"/>\n"
         "  </mime-type>\n"
         "</mime-info>\n";
}

std::string KavelinDesktopEntry(const fs::path& editor) {
  // The Exec line as the desktop entry rules ask: the path as one quoted
  // argument (", `, $ and \ escaped), then the string escapes (\ doubled,
  // line breaks and tabs written out), and % written %% because it starts a field code.
  std::string quoted;
  // Both passes are needed in this order: /opt/a$b becomes /opt/a\$b here and /opt/a\\$b in the
  // next loop, and a single backslash ends up as four.
  for (char c : editor.string()) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  std::string exec;
  for (char c : quoted) {
    switch (c) {
      case '\\': exec += "\\\\"; break;
      case '\n': exec += "\\n"; break;
      case '\r': exec += "\\r"; break;
      case '\t': exec += "\\t"; break;
      case '%': exec += "%%"; break;
      default: exec += c;
    }
  }
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Kavelin\n"
         "Name[ja]=カベリン\n"
         "GenericName=Turntable content editor\n"
         "GenericName[ja]=回転コンテンツ作成\n"
         "Comment=Make spinning turntable pictures for web pages\n"
         "Comment[ja]=写真から回転（擬似3D）コンテンツを作成します\n"
         "Exec=\"" + exec + "\" %f\n"
         "Icon=kavelin\n"
         "Terminal=false\n"
         "Categories=Graphics;Photography;\n"
         "MimeType=application/x-kavelin-project;\n";
}

// The settings are reset whatever the outcome, even when the editor is missing or only the lite
// setup is asked for.
TRegwellOutcome RunRegwell(const std::vector<std::string>& args, const TRegwellPlaces& places, std::string& error) {
  std::error_code ec;
  // 1. The editor starts with default settings.
  fs::remove(GetSettingsPath(), ec);
  // 2. Nothing to register without the editor beside us.
  const fs::path editor = places.programFolder / "kavelin";
  if (!fs::is_regular_file(editor, ec)) return TRegwellOutcome::EditorMissing;
  // 3. Unless exactly "-lite": the file type, for this user.
  if (!args.empty() && args[0] == "-lite") return TRegwellOutcome::LiteOnly;
  if (!WriteText(places.dataHome / "mime" / "packages" / "kavelin.xml", KavelinMimePackage(), error) ||
      !WriteText(places.dataHome / "applications" / DesktopId, KavelinDesktopEntry(editor), error))
    return TRegwellOutcome::Failed;
  std::string list;
  const fs::path mimeapps = places.configHome / "mimeapps.list";
  // A list that exists but can't be read ends the run, as going on with an empty one would
  // overwrite the user's other defaults. A missing list is fine and starts empty.
  if (fs::exists(mimeapps, ec) && !ReadWholeFile(mimeapps, list, error)) return TRegwellOutcome::Failed;
  if (!WriteText(mimeapps, WithDefaultApplication(list), error)) return TRegwellOutcome::Failed;
  fs::remove(GetFirstRunMarkerPath(), ec);  // the editor greets the user again
  return TRegwellOutcome::Registered;
}

}  // namespace kav
