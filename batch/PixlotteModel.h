#pragma once
// Pixlotte's window rules that need no window: the file list's same-name rule,
// the preview's fit rectangle, and the settings file.
#include <filesystem>
#include <string>
#include <vector>

#include "batch/ImageChange.h"
#include "common/IniFile.h"

namespace kav {

// The pictures a drop names: files of the photo formats as they are, and those
// directly inside a dropped folder, in name order.
std::vector<std::string> DroppedPictures(const std::vector<std::string>& paths);

// Appends `paths` to `list`: a batch for an empty list is taken whole; otherwise
// a path whose file name (exactly, case-sensitive) is already listed is refused.
// Returns the number refused.
int AddFiles(std::vector<std::string>& list, const std::vector<std::string>& paths);

struct TFitRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const TFitRect&) const = default;
};
// Where a picture of w × h goes inside a box of W × H, centred, keeping its
// proportions (small pictures are enlarged); halves to even.
TFitRect PreviewRect(int boxWidth, int boxHeight, int width, int height);

struct TPixlotteSettings {
  int top = -1, left = -1, width = -1, height = -1;  // applied only above 0
  int scale = 1000;
  bool saveOver = true;
  bool fitWidth = true;
  bool skipEnlarging = true;
  int quality = TImageChange::DefaultQuality;  // of JPEG and WebP outputs, 1..100
  std::string outputFolder{};    // the last one chosen; empty when none
};

TPixlotteSettings ReadPixlotteSettings(const TIniFile& ini);
void WritePixlotteSettings(TIniFile& ini, const TPixlotteSettings& settings);
// KavPixlotte.ini in this user's private temporary folder; empty when there is none.
std::filesystem::path PixlotteSettingsPath();

}  // namespace kav
