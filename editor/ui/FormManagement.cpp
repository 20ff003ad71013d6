/*
 * Derives which controls are visible and enabled from whether the project has items, and changes
 * the two save commands together with the project's saved flag.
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

void TFormManagement::UpdateControls() {
  if (!ui_) return;
  TfrmMainUi& m = *ui_;
  const bool items = project_->HasItems();
  m.flmLayer->setVisible(items);
  m.pboxDrag->setVisible(items);
  if (!items && m.btnLayerMono->isChecked()) {
    // Leave monochrome mode before the button is disabled.
    m.btnLayerMono->setChecked(false);
    // setChecked does not emit clicked, so the handler is run explicitly.
    if (OnLeaveMono) OnLeaveMono();
  }
  for (QWidget* w : governedWidgets_) w->setEnabled(items);
  for (QAction* a : governedActions_) a->setEnabled(items);
  // An empty project hides both overlays but leaves their buttons checked, so they return with the
  // next items.
  if (OnOverlays) OnOverlays(items && m.btnTrimShow->isChecked(), items && m.btnGuideShow->isChecked());
  // Comes after the governed loops, so this narrower condition wins for both actions.
  const bool mono = items && m.btnLayerMono->isChecked();
  m.LM7->setEnabled(mono);
  m.LM8->setEnabled(mono);
}

void TFormManagement::MarkSaved() {
  if (!ui_) return;
  ui_->btnSave->setEnabled(false);
  ui_->FM3->setEnabled(false);
  project_->SetSaved(true);
}

void TFormManagement::MarkModified() {
  if (!ui_) return;
  if (ui_->btnSave->isEnabled() && ui_->FM3->isEnabled()) return;
  ui_->btnSave->setEnabled(true);
  ui_->FM3->setEnabled(true);
  project_->SetSaved(false);
}

// Unbound counts as saved.
bool TFormManagement::IsSaved() const { return project_ ? project_->IsSaved() : true; }

}  // namespace kav
