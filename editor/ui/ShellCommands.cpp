/*
 * Carries out the window commands that need no project: starting the companion program, opening
 * the help, the about box, the splash and the first-run greeting, and deciding which keys the
 * window handles itself. Programs and help are looked up beside the executable, and a missing one
 * is reported with a beep and a message. The greeting ends in OpenHelp when the user answers yes.
 */
#include "editor/ui/ShellCommands.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <fstream>

#include "common/appUtil.h"
#include "desktop/ui/UserInteraction.h"
#include "desktop/ui/appUtilGui.h"
#include "editor/ui/ufrmAbout.h"

namespace kav {

namespace {

const QString Confirm = QStringLiteral("確認");

QString Exe(const QString& name) { return QString::fromStdString((GetExeDir() / name.toStdString()).string()); }

// A control that takes typed text (or the menu bar walked by keys), and so
// keeps the arrow keys and F.
bool IsTextEntry(const QWidget* w) {
  if (!w) return false;
  if (qobject_cast<const QMenuBar*>(w)) return true;
  // A list that cannot be typed into does not count, so the window still takes its keys.
  if (const auto* combo = qobject_cast<const QComboBox*>(w)) return combo->isEditable();
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
         qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

}  // namespace

void TShellCommands::OpenPixlotte() {
  const QString tool = Exe(QStringLiteral("pixlotte"));
  if (QFileInfo::exists(tool)) {
    UserInteraction().StartProgram(tool);
    return;
  }
  UserInteraction().Beep();
  UserInteraction().Message(window_,
                            QStringLiteral("画像ファイル一括変換ツールが見つかりません\nKavelin を再インストールしてください"),
                            Confirm, QMessageBox::Warning, QMessageBox::Ok);
}

void TShellCommands::OpenHelp() {
  const QString help = Exe(QStringLiteral("help/index.html"));
  if (QFileInfo::exists(help)) {
    OpenInBrowser(help);
    return;
  }
  UserInteraction().Beep();
  UserInteraction().Message(window_, QStringLiteral("ヘルプファイルが見つかりません"), Confirm, QMessageBox::Warning,
                            QMessageBox::Ok);
}

void TShellCommands::ShowAbout() {
  TfrmAbout about(window_);
  about.exec();
}

void TShellCommands::ShowSplash() {
  auto* splash = new TfrmAbout(window_);
  splash->setAttribute(Qt::WA_DeleteOnClose);
  splash->show();
  // Paints at once, without waiting for the event loop to come round.
  splash->repaint();
  // The splash is the timer's context: closed early, it is deleted and the pending call is dropped
  // with it.
  QTimer::singleShot(2500, splash, &QWidget::close);
}

void TShellCommands::CheckUserDataFolder() {
  std::string error;
  // The error text goes into the message; the editor carries on without the folder.
  if (EnsureUserDataDir(error)) return;
  UserInteraction().Beep();
  UserInteraction().Message(window_,
                            QStringLiteral("設定を保存するフォルダを作成できません。\n%1\n\n"
                                           "ウィンドウの位置などの設定は保存されません。")
                                .arg(QString::fromStdString(error)),
                            Confirm, QMessageBox::Warning, QMessageBox::Ok);
}

void TShellCommands::ShowFirstRunWelcome() {
  const auto marker = GetFirstRunMarkerPath();
  std::error_code ec;
  // With an error code the check does not throw; if it fails it gives false and the greeting is
  // shown.
  if (std::filesystem::exists(marker, ec)) return;
  // Written before the question, so that each user is greeted once.
  {
    // The inner block closes the stream, so the marker is written out while the question is still
    // open.
    std::ofstream out(marker, std::ios::binary);
    out << "install\r\n";
  }
  UserInteraction().Beep();
  const QString text = QStringLiteral(
      "Kavelin をインストールして頂き、誠に有り難うございます。\n\n初めてご使用の方はヘルプドキュメントのチュートリアルを\n"
      "一読される事をお勧めします。\n\nヘルプドキュメントを開きますか？\n（※ヘルプはメニューからいつでも開けます）");
  if (UserInteraction().Message(window_, text, Confirm, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) ==
      QMessageBox::Yes)
    OpenHelp();
}

bool TShellCommands::IsWindowKey(QObject* watched, QEvent* event) const {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
  // Dialogs and menus are windows of their own.
  auto* widget = qobject_cast<QWidget*>(watched);
  // The event's target decides the window, but the focused control decides about text entry, as
  // the two can differ.
  return widget && widget->window() == window_ && window_->isActiveWindow() &&
         !IsTextEntry(QApplication::focusWidget());
}

}  // namespace kav
