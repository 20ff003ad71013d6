/*
 * Carries modal questions, file dialogs and hand-offs to the desktop through one replaceable
 * object. The helpers reach it through UserInteraction(), so an instance put in by
 * SetUserInteraction also receives what AskOkCancel and the report functions ask. Opening an
 * address can fail at two moments: OpenUrl returns false when the opener does not start, and its
 * caller reports that; when the opener starts but ends badly, a handler calls ReportCannotOpen
 * later. The shared pointer has no lock, and the dialogs belong to the GUI thread.
 */
#include "desktop/ui/UserInteraction.h"

#include <QDialog>

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QClipboard>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <algorithm>
#include <unistd.h>

namespace kav {

namespace {
std::unique_ptr<TUserInteraction>& Instance() {
  static std::unique_ptr<TUserInteraction> instance;
  return instance;
}
}  // namespace

// The reference points into the installed object, so it must not be kept across a
// SetUserInteraction call whose returned pointer is then dropped.
TUserInteraction& UserInteraction() {
  auto& instance = Instance();
  if (!instance) instance = std::make_unique<TQtUserInteraction>();
  return *instance;
}

// Ownership of the old object passes to the caller, who can put it back later. It is null when
// nothing was installed or used before, and installing null makes the next UserInteraction()
// create the Qt implementation.
std::unique_ptr<TUserInteraction> SetUserInteraction(std::unique_ptr<TUserInteraction> instance) {
  auto previous = std::move(Instance());
  Instance() = std::move(instance);
  return previous;
}

QMessageBox::StandardButton TQtUserInteraction::Message(QWidget* owner, const QString& text, const QString& caption,
                                                        QMessageBox::Icon icon,
                                                        QMessageBox::StandardButtons buttons) {
  QMessageBox box(icon, caption, text, buttons, owner);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

void TQtUserInteraction::Beep() { QApplication::beep(); }

QString TQtUserInteraction::OpenFileName(QWidget* owner, const TFileDialogRequest& r) {
  QFileDialog dialog(owner, r.title, r.folder, r.filter);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (!r.fileName.isEmpty()) dialog.selectFile(r.fileName);
  return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                   : QString();
}

QStringList TQtUserInteraction::OpenFileNames(QWidget* owner, const TFileDialogRequest& r) {
  QFileDialog dialog(owner, r.title, r.folder, r.filter);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

QString TQtUserInteraction::SaveFileName(QWidget* owner, const TFileDialogRequest& r) {
  QFileDialog dialog(owner, r.title, r.folder, r.filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(r.defaultSuffix);
  if (!r.fileName.isEmpty()) dialog.selectFile(r.fileName);
  return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                   : QString();
}

QString TQtUserInteraction::BrowseForFolder(QWidget* owner, const QString& title, const QString& initialFolder, int x,
                                            int y) {
  // An empty folder or a lone "/" counts as no choice, and the dialog starts in its own default
  // place.
  QFileDialog dialog(owner, title, initialFolder.size() > 1 ? initialFolder : QString());
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen()) {
    // The size must be settled before the position, since PlaceOnScreen centres and limits by it.
    dialog.adjustSize();
    dialog.move(PlaceOnScreen(screen->availableGeometry(), dialog.size(), x, y));
  }
  return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                   : QString();
}

bool TQtUserInteraction::OpenUrl(const QUrl& url) {
  // The desktop's opener is watched to its end: the toolkit's own hand-off only
  // says whether the opener started, not whether a browser came of it.
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  // A program without windows of its own (Folderpop) hands off and ends: nobody
  // is there to hear a failure, and ending must not take the opener with it.
  if (opener.isEmpty() || !qobject_cast<QApplication*>(QCoreApplication::instance()))
    return QDesktopServices::openUrl(url);
  auto* process = new QProcess(qApp);
  // An opener still running when the editor quits (a browser it waits for) is let go, not killed.
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, process, [process] {
    // Without the disconnect, the end of the opener could still raise a message during shutdown;
    // with the parent left in place, qApp would delete the QProcess, whose destructor kills a
    // running program.
    process->disconnect();
    process->setParent(nullptr);
  });
  // In a session of its own: what it starts outlives the editor.
  process->setChildProcessModifier([] { ::setsid(); });
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  // A local file goes as a plain path, which is also the text the user sees and copies if it
  // fails.
  const QString location = url.isLocalFile() ? url.toLocalFile() : url.toString();
  QObject::connect(process, &QProcess::finished, process, [process, location](int code, QProcess::ExitStatus status) {
    // The object is still emitting this signal, so it is only marked for deletion here.
    process->deleteLater();
    if (status != QProcess::NormalExit || code != 0) ReportCannotOpen(location);
  });
  process->start(opener, {location});
  // True says only that the opener runs. A process that failed to start does not emit finished, so
  // the handler above would not free it.
  if (process->waitForStarted()) return true;
  process->deleteLater();
  return false;
}

void TQtUserInteraction::CannotOpen(QWidget* owner, const QString& location) {
  QMessageBox box(QMessageBox::Warning, QStringLiteral("確認"), CannotOpenText(location), QMessageBox::Ok, owner);
  QPushButton* copy = box.addButton(QStringLiteral("場所をコピー"), QMessageBox::ActionRole);
  copy->setObjectName("btnCopyLocation");
  box.setDefaultButton(QMessageBox::Ok);
  box.exec();
  if (box.clickedButton() == copy) QGuiApplication::clipboard()->setText(location);
}

void ReportCannotOpen(const QString& location) {
  UserInteraction().Beep();
  UserInteraction().CannotOpen(QApplication::activeWindow(), location);
}

QString CannotOpenText(const QString& location) {
  return QStringLiteral("次の場所を開けませんでした。ブラウザまたはファイルマネージャーが設定されているか確認してください。"
                        "「場所をコピー」でコピーして、ブラウザに貼り付けて開くこともできます。\n%1")
      .arg(location);
}

bool TQtUserInteraction::StartProgram(const QString& program) { return QProcess::startDetached(program, {}); }

bool TQtUserInteraction::RunDialog(QDialog& dialog) { return dialog.exec() == QDialog::Accepted; }

QPoint PlaceOnScreen(const QRect& screen, const QSize& size, int x, int y) {
  // A zero in either coordinate centres both ways: a 400x300 window on a 1920x1080 screen at (0,
  // 0) goes to (760, 390).
  QPoint p = (x == 0 || y == 0) ? QPoint(screen.left() + (screen.width() - size.width()) / 2,
                                         screen.top() + (screen.height() - size.height()) / 2)
                                : QPoint(x, y);
  // QRect::right() is left + width - 1, hence the + 1: on that screen x = 1800 becomes 1520. The
  // outer max wins when the window is wider than the screen, so the left edge stays in view; the
  // top is treated the same way.
  p.setX(std::max(screen.left(), std::min(p.x(), screen.right() + 1 - size.width())));
  p.setY(std::max(screen.top(), std::min(p.y(), screen.bottom() + 1 - size.height())));
  return p;
}

bool AskOkCancel(QWidget* owner, const QString& question) {
  UserInteraction().Beep();
  // Escape and closing the box give Cancel, so they count as a no.
  return UserInteraction().Message(owner, question, QStringLiteral("確認"), QMessageBox::Question,
                                   QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

void ReportUnreadablePhotos(QWidget* owner, const QStringList& names) {
  if (names.isEmpty()) return;
  constexpr int Listed = 15;
  QStringList lines = names.mid(0, Listed);
  // 18 names give 15 lines and then "ほか3個", which bounds the height of the box.
  if (names.size() > Listed) lines << QStringLiteral("ほか%1個").arg(names.size() - Listed);
  UserInteraction().Beep();
  UserInteraction().Message(owner,
                            QStringLiteral("次のファイルは画像として読み込めませんでした。\n"
                                           "空のアイテムとして登録されています。書き出しの前に確認してください。\n\n") +
                                lines.join('\n'),
                            QStringLiteral("確認"), QMessageBox::Warning, QMessageBox::Ok);
}

}  // namespace kav
