#pragma once
// The windowless setup helpers' hand-offs to the desktop.
#include <filesystem>
#include <string>

#include "setup/RegwellCore.h"

namespace kav {

// Folderpop: opens `samples` beside the program with the file manager; nothing
// when it is missing. True when something was handed to the desktop.
bool OpenSamplesFolder(const std::filesystem::path& programFolder);

// Regwell after its files: refreshes the desktop's databases where their tools
// exist, then tells the user the outcome. Returns the exit status.
// True when a desktop session is there to show windows on.
bool HasDisplay();
// The outcome as text on standard output or error, for a run without a display.
int FinishRegwellInText(TRegwellOutcome outcome, const std::string& error);
int FinishRegwell(TRegwellOutcome outcome, const TRegwellPlaces& places, const std::string& error);

}  // namespace kav
