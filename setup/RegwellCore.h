#pragma once
// Regwell's work, without a window: resets the editor's per-user start state
// and registers the project file type for this user the freedesktop way.
#include <filesystem>
#include <string>
#include <vector>

namespace kav {

enum class TRegwellOutcome {
  EditorMissing,  // nothing registered, nothing to say
  Registered,     // the type is registered; the completion message follows
  LiteOnly,       // "-lite": settings reset only; the completion message follows
  Failed,         // a file could not be written; `error` says which
};

struct TRegwellPlaces {
  std::filesystem::path programFolder;  // where Regwell and the editor are
  std::filesystem::path dataHome;       // $XDG_DATA_HOME, else ~/.local/share
  std::filesystem::path configHome;     // $XDG_CONFIG_HOME, else ~/.config
};

TRegwellPlaces RegwellPlacesFromEnvironment(const std::filesystem::path& programFolder);

// The shared-mime-info package and the desktop entry, as written.
std::string KavelinMimePackage();
std::string KavelinDesktopEntry(const std::filesystem::path& editor);

// `args` without the program name. Refreshing the desktop's databases is left
// to `refresh` (it runs their tools where they exist).
TRegwellOutcome RunRegwell(const std::vector<std::string>& args, const TRegwellPlaces& places, std::string& error);

}  // namespace kav
