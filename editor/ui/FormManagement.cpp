/*
 * Keeps the main window's controls in step with the project. Bind subscribes UpdateControls to the
 * project's state, and each run works the controls out afresh from the items, the saved state and
 * the ticked buttons, so extra calls do no harm.
 */
#include "editor/ui/FormManagement.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QToolButton>

#include "editor/items/ui/uflmLayerList.h"
#include "editor/project/Project.h"
#include "editor/ui/ufrmMainUi.h"
#include "editor/workarea/ui/WorkAreaWidgets.h"

namespace kav {

void TFormManagement::Bind(TfrmMainUi* ui, TProject* project) {
  // A second call is ignored: the first window and project stay bound, with one subscription.
  if (ui_ || !ui || !project) return;
  ui_ = ui;
  project_ = project;
  following_ = project->SubscribeState("commands", [this](const TProject&) { UpdateControls(); });
}

void TFormManagement::UpdateControls() {
  if (!ui_) return;
  TfrmMainUi& m = *ui_;
  const bool items = project_->HasItems();
  m.flmLayer->setVisible(items);
  m.pboxDrag->setVisible(items);
  if (!items && m.btnLayerMono->isChecked()) {
    // Leave monochrome mode before the button is disabled.
    m.btnLayerMono->setChecked(false);
    if (OnLeaveMono) OnLeaveMono();
  }
  for (QWidget* w : governedWidgets_) w->setEnabled(items);
  for (QAction* a : governedActions_) a->setEnabled(items);
  // Without items both overlays are hidden, but their buttons keep their ticks.
  if (OnOverlays) OnOverlays(items && m.btnTrimShow->isChecked(), items && m.btnGuideShow->isChecked());
  const bool mono = items && m.btnLayerMono->isChecked();
  m.LM7->setEnabled(mono);
  m.LM8->setEnabled(mono);
  m.btnSave->setEnabled(!project_->IsSaved());
  m.FM3->setEnabled(!project_->IsSaved());
}


}  // namespace kav
