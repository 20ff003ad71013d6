#pragma once
// Enables and disables the project-dependent commands by whether the project
// has items, and keeps the save commands in step with its saved state.
#include <QList>
#include <functional>

class QAction;
class QWidget;

namespace kav {

class TProject;
struct TfrmMainUi;

class TFormManagement {
 public:
  // Set once; every operation does nothing until then.
  void Bind(TfrmMainUi* ui, TProject* project) {
    if (ui_ || !ui || !project) return;
    ui_ = ui;
    project_ = project;
  }
  void UpdateControls();
  void MarkSaved();
  void MarkModified();
  bool IsSaved() const;

  // Leaves monochrome mode (the mono button's handler) when the project empties.
  std::function<void()> OnLeaveMono;
  // Shows or hides the trimming box and the guides.
  std::function<void(bool box, bool guides)> OnOverlays;

  // The commands that are enabled exactly while the project has items (the
  // command table's rows that need items).
  void SetGoverned(QList<QWidget*> widgets, QList<QAction*> actions) {
    governedWidgets_ = std::move(widgets);
    governedActions_ = std::move(actions);
  }

 private:
  TfrmMainUi* ui_ = nullptr;
  TProject* project_ = nullptr;
  QList<QWidget*> governedWidgets_;
  QList<QAction*> governedActions_;
};

}  // namespace kav
