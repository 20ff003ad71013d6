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

QList<QWidget*> TFormManagement::GovernedWidgets(const TfrmMainUi& m) {
  return {m.btnNewProject,   m.btnSaveAs,       m.btnFlashExport, m.btnDesignExport, m.btnMFlashExport,
          m.btnLayerTrash,   m.btnLayerTrashAll, m.btnLayerUp,    m.btnLayerDown,    m.btnLayerReverse,
          m.btnLayerRotate1, m.btnLayerRotate2, m.btnLayerMono,   m.btnImageLock,    m.btnTrimShow,
          m.btnTrimLock,     m.btnGuideShow,    m.btnGuideLock,   m.btnHTMLPreview,  m.btnPreview,
          m.cmbFrameRate};
}

QList<QAction*> TFormManagement::GovernedActions(const TfrmMainUi& m) {
  return {m.FM1, m.FM4, m.FM5, m.FM7, m.FM9, m.LM2, m.LM3->menuAction(), m.LM4, m.LM5, m.LM6, m.LM10, m.LM9,
          m.W1->menuAction(), m.OM1, m.OM2};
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
  for (QWidget* w : GovernedWidgets(m)) w->setEnabled(items);
  for (QAction* a : GovernedActions(m)) a->setEnabled(items);
  if (OnOverlays) OnOverlays(items && m.btnTrimShow->isChecked(), items && m.btnGuideShow->isChecked());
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

bool TFormManagement::IsSaved() const { return project_ ? project_->IsSaved() : true; }

}  // namespace kav
