#include "desktop/ui/ExecProgress.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "desktop/ui/ufrmProgressDialog.h"

namespace kav {

namespace {

constexpr int BaseWidth = 272, Margin = 8;

// The title as the window manager shows it (the program's name after it), in
// the bold face title bars often use, with room for the bar's buttons.
int TitleRoom(const QString& title) {
  QString shown = title;
  const QString program = QGuiApplication::applicationDisplayName();
  if (!program.isEmpty() && !title.contains(program)) shown += QStringLiteral(" — ") + program;
  QFont bold = QApplication::font();
  bold.setBold(true);
  return QFontMetrics(bold).horizontalAdvance(shown) + 140;
}

}  // namespace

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
  // As wide as its title needs (never wider than the screen), the controls across it.
  const QScreen* screen = owner_ && owner_->screen() ? owner_->screen() : QGuiApplication::primaryScreen();
  const int widest = screen ? screen->availableGeometry().width() * 9 / 10 : 1000;
  const int width = std::max(BaseWidth, std::min(TitleRoom(title_), widest));
  dialog_->setFixedWidth(width);
  dialog_->lblCaption->setGeometry(Margin, 6, width - 2 * Margin, 16);
  dialog_->pbarMain->setGeometry(Margin, 24, width - 2 * Margin, 16);
  dialog_->btnCancel->move(width - Margin - dialog_->btnCancel->width(), 48);
  dialog_->lblCaption->setText(message_);
  dialog_->pbarMain->setMaximum(maximum_);
  dialog_->pbarMain->setMinimum(minimum_);
  SetPosition(position_);
}

void TExecProgress::Start() {
  Apply();
  if (!dialog_) return;
  // Over the window that started the work (where it was, if it hid itself),
  // on that window's screen; the screen's middle when there is none.
  QScreen* screen = owner_ && owner_->screen() ? owner_->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    const QRect area = screen->availableGeometry();
    const QPoint centre = owner_ ? owner_->frameGeometry().center() : area.center();
    QRect placed(centre - QPoint(dialog_->width() / 2, dialog_->height() / 2), dialog_->size());
    placed.moveLeft(std::clamp(placed.left(), area.left(), std::max(area.left(), area.right() - placed.width())));
    placed.moveTop(std::clamp(placed.top(), area.top(), std::max(area.top(), area.bottom() - placed.height())));
    dialog_->move(placed.topLeft());
  }
  dialog_->show();
  dialog_->raise();
  dialog_->activateWindow();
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
