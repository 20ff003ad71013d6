#pragma once
// The main window's own commands that belong to no subsystem: the companion
// programs and the help, the about box and the splash, the first-run welcome,
// the per-user folder's check, and which keys the window takes from its
// controls. The window forwards to it.
#include <QString>

class QEvent;
class QObject;
class QWidget;

namespace kav {

class TShellCommands {
 public:
  explicit TShellCommands(QWidget* window) : window_(window) {}

  void OpenPixlotte();
  void OpenHelp();
  void ShowAbout();
  void ShowSplash();
  // Says once when the per-user folder for settings cannot be made.
  void CheckUserDataFolder();
  // Greets each user once, offering the help.
  void ShowFirstRunWelcome();
  // A key event the window's key handlers get before the control that has the
  // focus: a press or release in this active window, unless a text field has the focus.
  bool IsWindowKey(QObject* watched, QEvent* event) const;

 private:
  QWidget* window_;
};

}  // namespace kav
