#pragma once
// Enables and disables the project-dependent commands by whether the project
// has items, and keeps the save commands in step with its saved state: both
// follow the project's state as it changes, whoever changed it.
#include <QList>
#include <functional>

#include "editor/project/Project.h"

class QAction;
class QWidget;

namespace kav {

struct TfrmMainUi;

class TFormManagement {
 public:
  // Set once; every operation does nothing until then. From then on the
  // controls follow the project.
  void Bind(TfrmMainUi* ui, TProject* project);
  // Also after a control the commands depend on changed (the mono button, the overlays' ticks).
  void UpdateControls();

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
  TProject::TStateSignal::TSubscription following_;
  QList<QWidget*> governedWidgets_;
  QList<QAction*> governedActions_;
};

}  // namespace kav
