#pragma once
// The main window's menu commands in menu order: the one list the window
// builds its menus from and the help's command list is written from, so the
// help can never leave one out.
#include <string>
#include <string_view>
#include <vector>

namespace kav {

struct TMenuCommand {
  std::string_view menu;     // the menu bar's menu, as the help names it
  std::string_view submenu;  // empty, or the submenu the command sits in
  std::string_view name;     // the action's object name
  std::string_view caption;  // as the menu shows it, accelerator included
  std::vector<std::string_view> shortcuts;  // in the portable text of key sequences ("Ctrl+Shift+Z")
  std::string_view heldKey = {};  // a key that works while it is held ("F"), handled by the work area
};

// The submenu of the item menu that moves the current item.
inline constexpr std::string_view CurrentItemSubmenu = "現在の選択アイテム(&I)";

const std::vector<TMenuCommand>& MenuCommands();
// The row named `name`; the window asks only for names the list has.
const TMenuCommand* FindMenuCommand(std::string_view name);

// The caption as the help writes it: no accelerator, no trailing dots.
std::string PlainCaption(std::string_view caption);
// The help's table rows (HTML), one per command, in menu order.
std::string CommandHelpRows();
// `page` with its line "<!-- commands -->" replaced by the rows; empty when the
// page has no such line.
std::string WithCommandRows(const std::string& page);

}  // namespace kav
