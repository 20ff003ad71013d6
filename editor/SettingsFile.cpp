/*
 * Moves window bounds, the template choices and export folders between an ini file and plain
 * structs, and computes window positions. Reading fills gaps with defaults, -1 for a missing
 * coordinate; ApplyBounds takes that -1 as "keep the current value", and KeepOnScreens brings back
 * a rectangle that lies off the screens. Writing leaves out bounds that are unknown and text that
 * would break the file's line format, so a key already there keeps its old value.
 */
#include "editor/SettingsFile.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace kav {

namespace {

TWindowBounds ReadBounds(const TIniFile& ini, const char* section) {
  return {ini.ReadInteger(section, "Left", -1),       ini.ReadInteger(section, "Top", -1),
          ini.ReadInteger(section, "Right", -1),      ini.ReadInteger(section, "Bottom", -1),
          ini.ReadInteger(section, "AreaLeft", -1),   ini.ReadInteger(section, "AreaTop", -1),
          ini.ReadInteger(section, "FrameWidth", -1), ini.ReadInteger(section, "FrameHeight", -1),
          ini.ReadString(section, "Geometry", ""),    ini.ReadBool(section, "Maximized", false)};
}

void WriteBounds(TIniFile& ini, const char* section, const TWindowBounds& b) {
  ini.WriteInteger(section, "Left", b.left);
  ini.WriteInteger(section, "Top", b.top);
  ini.WriteInteger(section, "Right", b.right);
  ini.WriteInteger(section, "Bottom", b.bottom);
  if (b.KnowsFrame()) {
    ini.WriteInteger(section, "AreaLeft", b.areaLeft);
    ini.WriteInteger(section, "AreaTop", b.areaTop);
    ini.WriteInteger(section, "FrameWidth", b.frameWidth);
    ini.WriteInteger(section, "FrameHeight", b.frameHeight);
  }
  // A line break inside the value would spill into a line of its own in the ini file.
  if (!b.toolkitState.empty() && b.toolkitState.find_first_of("\r\n") == std::string::npos)
    ini.WriteString(section, "Geometry", b.toolkitState);
  // Only said when true, or when a file said it before: a file of the documented keys stays as it was.
  if (b.maximised || ini.ValueExists(section, "Maximized")) ini.WriteBool(section, "Maximized", b.maximised);
}

// The comparisons are strict, so rectangles that only share an edge do not intersect: a window
// starting at x = 1920 is off a screen that spans 0 to 1920.
bool Intersects(const TScreenRect& a, const TScreenRect& b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
         b.top < a.top + a.height;
}

// The gap on each axis is 0 where the ranges overlap. A window starting at x = 2000 level with a
// screen that ends at 1920 gives dx = 80, dy = 0 and 6400. 64 bits hold squares beyond the range
// of int.
int64_t DistanceSquared(const TScreenRect& r, const TScreenRect& s) {
  const int64_t dx = std::max<int64_t>({0, int64_t{s.left} - (r.left + r.width), int64_t{r.left} - (s.left + s.width)});
  const int64_t dy = std::max<int64_t>({0, int64_t{s.top} - (r.top + r.height), int64_t{r.top} - (s.top + s.height)});
  return dx * dx + dy * dy;
}

}  // namespace

TSettings ReadSettings(const TIniFile& ini) {
  TSettings s;
  s.main = ReadBounds(ini, "main");
  s.templ = ReadBounds(ini, "template");
  s.choices.useHelp = ini.ReadBool("template", "usehelp", true);
  s.choices.afterOpen = ini.ReadBool("template", "afteropen", true);
  s.choices.selectTheme = ini.ReadInteger("template", "SelectTheme", 0);
  s.choices.selectItem = ini.ReadInteger("template", "SelectItem", -1);
  s.choices.selectThemeName = ini.ReadString("template", "SelectThemeName", "");
  return s;
}

void WriteSettings(TIniFile& ini, const TWindowBounds* main, const TWindowBounds* templ,
                   const TTemplateChoices& choices) {
  // Without the main window's bounds the template's are skipped too; the choices are written
  // either way.
  if (main) {
    WriteBounds(ini, "main", *main);
    if (templ) WriteBounds(ini, "template", *templ);
  }
  ini.WriteBool("template", "afteropen", choices.afterOpen);
  ini.WriteBool("template", "usehelp", choices.useHelp);
  ini.WriteInteger("template", "SelectTheme", choices.selectTheme);
  ini.WriteInteger("template", "SelectItem", choices.selectItem);
  // A theme name is a folder name: it cannot hold a line break, but a value that did would not be written.
  if (!choices.selectThemeName.empty() && choices.selectThemeName.find_first_of("\r\n") == std::string::npos)
    ini.WriteString("template", "SelectThemeName", choices.selectThemeName);
}

TScreenRect ApplyBounds(const TScreenRect& current, const TWindowBounds& stored) {
  TScreenRect r = current;
  // A size needs both edges: left 100 and right 900 give a width of 800, while a right without a
  // left is ignored. The two axes are independent.
  if (stored.left != -1) {
    r.left = stored.left;
    if (stored.right != -1) r.width = stored.right - r.left;
  }
  if (stored.top != -1) {
    r.top = stored.top;
    if (stored.bottom != -1) r.height = stored.bottom - r.top;
  }
  return r;
}

TScreenRect KeepOnScreens(const TScreenRect& rect, const std::vector<TScreenRect>& screens) {
  if (screens.empty()) return rect;
  // A window that shows even partly on some screen stays where it is.
  for (const TScreenRect& s : screens)
    if (Intersects(rect, s)) return rect;
  const TScreenRect* nearest = &screens.front();
  int64_t best = std::numeric_limits<int64_t>::max();
  for (const TScreenRect& s : screens)
    if (const int64_t d = DistanceSquared(rect, s); d < best) {
      best = d;
      nearest = &s;
    }
  TScreenRect r = rect;
  // An 800 wide window at 2500 on a screen from 0 to 1920 moves to 1120. The inner max keeps the
  // upper limit from falling below the lower one, which std::clamp forbids; a window wider than
  // the screen starts at its left edge.
  r.left = std::clamp(r.left, nearest->left, std::max(nearest->left, nearest->left + nearest->width - r.width));
  r.top = std::clamp(r.top, nearest->top, std::max(nearest->top, nearest->top + nearest->height - r.height));
  return r;
}

std::string ReadExportFolder(const TIniFile& ini, std::string_view kind) { return ini.ReadString("folders", kind, ""); }

void WriteExportFolder(TIniFile& ini, std::string_view kind, std::string_view folder) {
  ini.WriteString("folders", kind, folder);
}

}  // namespace kav
