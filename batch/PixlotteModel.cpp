/*
 * Holds the window's rules as plain functions over paths, numbers and an ini object, so they work
 * without any widget. Dropped paths go through DroppedPictures and then AddFiles, which decides
 * what joins the list, while PreviewRect places a picture in the preview box. Settings are read
 * and written under the same section and key names, so a change to a key must be made in both
 * functions.
 */
#include "batch/PixlotteModel.h"

#include <algorithm>

#include "common/Rounding.h"
#include "common/appUtil.h"

namespace kav {

int AddFiles(std::vector<std::string>& list, const std::vector<std::string>& paths) {
  if (list.empty()) {
    list.insert(list.end(), paths.begin(), paths.end());
    // This first batch may hold two files of one name; PlanBatch settles those later as SameName.
    return 0;
  }
  int rejected = 0;
  for (const std::string& path : paths) {
    const std::string name = ExtractItemName(path);
    int equal = 0;
    for (const std::string& entry : list)
      if (ExtractItemName(entry) == name) ++equal;
    rejected += equal;
    // Added at once, so the paths still to come are also compared with this one.
    if (equal == 0) list.push_back(path);
  }
  return rejected;
}

TFitRect PreviewRect(int W, int H, int w, int h) {
  if (w <= 0 || h <= 0) return {};
  // The side with the smaller scale fills the box. For 4000 × 3000 in 174 × 131 the width decides:
  // 174 * 3000 / 4000 = 130.5, rounded to the even 130, and top = 0.5 becomes 0, giving {0, 0,
  // 174, 130}.
  if (static_cast<long double>(H) / h >= static_cast<long double>(W) / w) {
    const int d = RoundHalfEven(static_cast<long double>(W) * h / w);
    const int top = RoundHalfEven((H - d) / 2.0L);
    return {0, top, W, top + d};
  }
  const int d = RoundHalfEven(static_cast<long double>(H) * w / h);
  const int left = RoundHalfEven((W - d) / 2.0L);
  return {left, 0, left + d, H};
}

std::vector<std::string> DroppedPictures(const std::vector<std::string>& paths) {
  std::vector<std::string> pictures;
  for (const std::string& p : paths) {
    std::error_code ec;
    if (!std::filesystem::is_directory(p, ec)) {
      if (IsImageFile(p)) pictures.push_back(p);
      continue;
    }
    std::vector<std::string> inside;
    // With `ec` given, a folder that cannot be opened makes an empty loop instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(p, ec)) {
      std::error_code e2;
      if (entry.is_regular_file(e2) && IsImageFile(entry.path().string())) inside.push_back(entry.path().string());
    }
    // The iterator promises no order. Sorting each folder by itself leaves the dropped items in
    // the order they came.
    std::sort(inside.begin(), inside.end());
    pictures.insert(pictures.end(), inside.begin(), inside.end());
  }
  return pictures;
}

TPixlotteSettings ReadPixlotteSettings(const TIniFile& ini) {
  TPixlotteSettings s;
  s.top = ini.ReadInteger("window", "top", -1);
  s.left = ini.ReadInteger("window", "left", -1);
  s.width = ini.ReadInteger("window", "width", -1);
  s.height = ini.ReadInteger("window", "height", -1);
  s.scale = ini.ReadInteger("History", "scale", 1000);
  s.saveOver = ini.ReadBool("History", "cboxSaveOver", true);
  s.fitWidth = ini.ReadBool("History", "rbtnWidth", true);
  if (ini.ReadBool("History", "rbtnHeight", false)) s.fitWidth = false;  // applied after rbtnWidth
  s.skipEnlarging = ini.ReadBool("History", "cboxSizeCheck", true);
  // The quality is brought into range here, but the scale is passed on as stored and must be
  // clamped by the caller.
  s.quality = std::clamp(ini.ReadInteger("History", "quality", TImageChange::DefaultQuality), 1, 100);
  s.outputFolder = ini.ReadString("History", "saveFolder", "");
  return s;
}

void WritePixlotteSettings(TIniFile& ini, const TPixlotteSettings& s) {
  ini.WriteInteger("window", "top", s.top);
  ini.WriteInteger("window", "left", s.left);
  ini.WriteInteger("window", "width", s.width);
  ini.WriteInteger("window", "height", s.height);
  ini.WriteInteger("History", "scale", s.scale);
  ini.WriteBool("History", "cboxSaveOver", s.saveOver);
  ini.WriteBool("History", "rbtnWidth", s.fitWidth);
  // Written as the opposite of rbtnWidth, so that the reader, which lets rbtnHeight win, comes to
  // the same choice.
  ini.WriteBool("History", "rbtnHeight", !s.fitWidth);
  ini.WriteBool("History", "cboxSizeCheck", s.skipEnlarging);
  ini.WriteInteger("History", "quality", s.quality);
  ini.WriteString("History", "saveFolder", s.outputFolder);
}

std::filesystem::path PixlotteSettingsPath() {
  // The temporary folder is shared by every user: the settings go into this
  // user's private work folder inside it.
  std::string error;
  const std::filesystem::path folder = GetWorkTempDir(error);
  return folder.empty() ? std::filesystem::path() : folder / "KavPixlotte.ini";
}

}  // namespace kav
