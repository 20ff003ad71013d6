#pragma once
// Remembers per user where the main window (and the template design dialog)
// were and the template dialog's last choices: read once when the main window
// is first shown, written on every request to close it.
#include <QString>
#include <filesystem>
#include <optional>

#include "editor/SettingsFile.h"

class QWidget;

namespace kav {

class TfrmTemplate;

class TSystemStatus {
 public:
  TSystemStatus();

  void BindMainWindow(QWidget* window) {
    if (window) main_ = window;
  }
  // The template design dialog: its place and choices are restored into it at
  // load and read from it at save. Until one is bound, the choices are kept as
  // read (or their defaults) and written back as they are.
  void BindTemplateDialog(TfrmTemplate* dialog) {
    if (dialog) template_ = dialog;
  }
  TTemplateChoices& TemplateChoices() { return choices_; }

  void LoadSettings();
  // False with `error` when the file cannot be written.
  bool SaveSettings(std::string& error);

  const std::filesystem::path& Path() const { return path_; }

 private:
  static TWindowBounds BoundsOf(const QWidget& window);
  static void Restore(QWidget& window, const TWindowBounds& stored);
  static void Centre(QWidget& window);

  std::filesystem::path path_;
  QWidget* main_ = nullptr;
  TfrmTemplate* template_ = nullptr;
  TTemplateChoices choices_;
};

}  // namespace kav
