/*
 * Derives the state of the main window's commands from whether the project has any layers, and
 * keeps the saved flag in step with the save commands. UpdateControls can be called after any
 * change, as it works everything out afresh from the layer count and the toggle buttons. It leaves
 * btnSave and FM3 alone; those belong to MarkSaved and MarkModified. Until SetMainWindow has
 * supplied a window, these methods do nothing.
 */
#include "editor/FormManagement.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>

#include "editor/WorkAreaWidgets.h"
#include "editor/items/uflmLayerList.h"
#include "editor/ufrmMain.h"

namespace kav {

void TFormManagement::UpdateControls() {
  if (!main_) return;
  TfrmMain& m = *main_;
  const bool items = m.Layers().Count() > 0;
  m.flmLayer->setVisible(items);
  m.pboxDrag->setVisible(items);
  if (!items && m.btnLayerMono->isChecked()) {
    // Leave monochrome mode before the button is disabled.
    m.btnLayerMono->setChecked(false);
    // setChecked() does not emit clicked, so the click handler is run by hand.
    m.btnLayerMonoClick();
  }
  const std::initializer_list<QWidget*> widgets = {
      m.btnNewProject,   m.btnSaveAs,       m.btnFlashExport,  m.btnDesignExport, m.btnMFlashExport,
      m.btnLayerTrash,   m.btnLayerTrashAll, m.btnLayerUp,     m.btnLayerDown,    m.btnLayerReverse,
      m.btnLayerRotate1, m.btnLayerRotate2, m.btnLayerMono,    m.btnImageLock,    m.btnTrimShow,
      m.btnTrimLock,     m.btnGuideShow,    m.btnGuideLock,    m.btnHTMLPreview,  m.btnPreview,
      m.cmbFrameRate};
  for (QWidget* w : widgets) w->setEnabled(items);
  // A submenu is greyed out through its menuAction(), the entry that stands for it in the parent
  // menu.
  const std::initializer_list<QAction*> actions = {m.FM1, m.FM4, m.FM5, m.FM7, m.FM9, m.LM2, m.LM3->menuAction(),
                                                   m.LM4, m.LM5, m.LM6, m.LM10, m.LM9, m.W1->menuAction(), m.OM1,
                                                   m.OM2};
  for (QAction* a : actions) a->setEnabled(items);
  // The toggle buttons keep their checked state while disabled, so the band and the guides
  // reappear once there are layers again.
  m.Band().SetVisible(items && m.btnTrimShow->isChecked());
  m.Guides().SetVisible(items && m.btnGuideShow->isChecked());
  const bool mono = items && m.btnLayerMono->isChecked();
  m.LM7->setEnabled(mono);
  m.LM8->setEnabled(mono);
}

void TFormManagement::MarkSaved() {
  if (!main_) return;
  main_->btnSave->setEnabled(false);
  main_->FM3->setEnabled(false);
  saved_ = true;
}

void TFormManagement::MarkModified() {
  if (!main_) return;
  // With both save commands already enabled there is nothing to change, so repeated edits return
  // early.
  if (main_->btnSave->isEnabled() && main_->FM3->isEnabled()) return;
  main_->btnSave->setEnabled(true);
  main_->FM3->setEnabled(true);
  saved_ = false;
}

}  // namespace kav
