#pragma once
#include <string>
// The per-user settings file (kavinit): where the main window and the template
// design dialog were, and the template dialog's last choices. Other sections of
// the file (for example the web addresses in [links]) are kept as they are.
#include <optional>
#include <vector>

#include "common/IniFile.h"

namespace kav {

// Edges in screen pixels; right = left + width, bottom = top + height. -1: keep.
// A window's frame on the screen, and where the window's own area lies in it
// (the window manager's border and title; -1 when not known), so that a
// restore before the frame exists gives the same frame.
struct TWindowBounds {
  int left = -1, top = -1, right = -1, bottom = -1;
  int areaLeft = -1, areaTop = -1;       // the area's top-left within the frame
  int frameWidth = -1, frameHeight = -1;  // how much wider and higher the frame is than the area
  std::string toolkitState{};  // the toolkit's own record of the window's place (base64), when kept
  bool maximised = false;      // the edges are then those of the normal window, for un-maximising
  bool KnowsFrame() const { return areaLeft >= 0 && areaTop >= 0 && frameWidth >= 0 && frameHeight >= 0; }
  bool operator==(const TWindowBounds&) const = default;
};

struct TTemplateChoices {
  bool afterOpen = true;
  bool useHelp = true;
  int selectTheme = 0;
  int selectItem = -1;
  // The theme by name as well: an index alone restores the wrong theme once
  // themes are added. Empty in files written before it was kept.
  std::string selectThemeName{};
  bool operator==(const TTemplateChoices&) const = default;
};

struct TSettings {
  TWindowBounds main;
  TWindowBounds templ;
  TTemplateChoices choices;
};

TSettings ReadSettings(const TIniFile& ini);
// The main window's position is written whenever it is given (a maximised
// window's normal bounds with the state); the template dialog's only when there is one.
void WriteSettings(TIniFile& ini, const TWindowBounds* main, const TWindowBounds* templ,
                   const TTemplateChoices& choices);

// The folder the user last chose for an export of a kind (the command line's
// word for it: "swf", "mobile", "page"), kept in [folders]; empty when none.
std::string ReadExportFolder(const TIniFile& ini, std::string_view kind);
void WriteExportFolder(TIniFile& ini, std::string_view kind, std::string_view folder);

struct TScreenRect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const TScreenRect&) const = default;
};

// Applies stored edges to a window's rectangle: an edge of -1 keeps the current
// one, a right (bottom) edge counts only with its left (top) edge.
TScreenRect ApplyBounds(const TScreenRect& current, const TWindowBounds& stored);
// A rectangle that lies wholly off every screen moves onto the nearest screen
// (a display that was unplugged must not hide a window); otherwise it stays.
TScreenRect KeepOnScreens(const TScreenRect& rect, const std::vector<TScreenRect>& screens);

}  // namespace kav
