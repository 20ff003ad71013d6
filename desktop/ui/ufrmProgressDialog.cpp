/*
 * Builds a fixed-size progress window from a label, a bar and a cancel button, and passes a click
 * or the Escape key to the OnCancelClick handler, if one is set. It does not close itself on
 * cancel; whoever set the handler decides what follows.
 */
#include "desktop/ui/ufrmProgressDialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace kav {

TfrmProgressDialog::TfrmProgressDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
  setObjectName("frmProgressDialog");
  setFixedSize(272, 79);
  lblCaption = new QLabel(this);
  lblCaption->setObjectName("lblCaption");
  lblCaption->setGeometry(8, 6, 256, 16);
  pbarMain = new QProgressBar(this);
  pbarMain->setObjectName("pbarMain");
  pbarMain->setGeometry(8, 24, 256, 16);
  pbarMain->setTextVisible(false);
  btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
  btnCancel->setObjectName("btnCancel");
  btnCancel->setGeometry(189, 48, 75, 25);
  // Buttons in a QDialog are auto-default otherwise, and a stray Enter could then cancel the
  // operation.
  btnCancel->setAutoDefault(false);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmProgressDialog::btnCancelClick);
}

void TfrmProgressDialog::btnCancelClick() {
  if (OnCancelClick) OnCancelClick();
}

void TfrmProgressDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // The button's visibility decides whether cancelling is allowed, so hiding it also turns
    // Escape off. The key is accepted either way and does not reach QDialog.
    if (btnCancel->isVisible()) btnCancelClick();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace kav
