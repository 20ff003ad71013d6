/*
 * Keeps the title, message, range and position of a long operation and copies them into a progress
 * dialog. Setup stores the values, Start applies them again, shows the dialog and disables the
 * owner, and SetPosition or StepIt moves the bar while the work runs. Each Start needs a Finish,
 * since that is where the owner is enabled again. Both windows are held through QPointer, so a
 * window destroyed early is skipped.
 */
#include "desktop/ui/ExecProgress.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "desktop/ui/ufrmProgressDialog.h"

namespace kav {

// The dialog is a window of its own, not the owner's child: disabling the owner
// must not disable the dialog with it.
TExecProgress::TExecProgress(QWidget* owner) : dialog_(new TfrmProgressDialog(nullptr)), owner_(owner) {
  dialog_->OnCancelClick = [this] {
    if (OnCancel) OnCancel(*this);
  };
  baseHeight_ = dialog_->height();
}

TExecProgress::~TExecProgress() {
  if (dialog_) {
    dialog_->hide();
    delete dialog_.data();
  }
}

void TExecProgress::Setup(const QString& title, const QString& message, int maximum, int minimum) {
  title_ = title;
  message_ = message;
  maximum_ = maximum;
  minimum_ = minimum;
  position_ = 0;
  Apply();
}

void TExecProgress::Apply() {
  if (!dialog_) return;
  dialog_->setWindowTitle(title_);
  dialog_->lblCaption->setText(message_);
  dialog_->pbarMain->setMaximum(maximum_);
  dialog_->pbarMain->setMinimum(minimum_);
  SetPosition(position_);
}

void TExecProgress::Start() {
  Apply();
  if (!dialog_) return;
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    dialog_->move(area.center() - QPoint(dialog_->width() / 2, dialog_->height() / 2));
  }
  dialog_->show();
  dialog_->raise();
  dialog_->activateWindow();
  // repaint() draws at once; an operation that keeps this thread busy may not return to the event
  // loop for a while.
  dialog_->repaint();
  if (owner_) {
    owner_->repaint();
    owner_->setEnabled(false);
  }
}

void TExecProgress::Finish() {
  if (owner_) {
    owner_->setEnabled(true);
    owner_->activateWindow();
  }
  if (dialog_) dialog_->hide();
}

void TExecProgress::SetPosition(int position) {
  // The position is kept unclamped, only the bar is limited: with a range of 0 to 10, stepping
  // twelve times from 0 leaves position_ at 12 and the bar at 10.
  position_ = position;
  if (!dialog_) return;
  // The bar ignores values outside its range; past the end it stays full.
  QProgressBar* bar = dialog_->pbarMain;
  bar->setValue(std::clamp(position, bar->minimum(), std::max(bar->minimum(), bar->maximum())));
  dialog_->repaint();
}

void TExecProgress::SetCancelable(bool on) {
  cancelable_ = on;
  if (!dialog_) return;
  // Without the button's row the dialog shrinks from 79 to 49 pixels, which still clears the bar
  // ending at 40. Starting from baseHeight_ keeps repeated calls from shrinking it further.
  dialog_->setFixedHeight(on ? baseHeight_ : baseHeight_ - 30);
  dialog_->btnCancel->setVisible(on);
}

}  // namespace kav
