/*
 * Hands the results of the setup helpers to the desktop and the user. OpenSamplesFolder passes a
 * folder to the file manager. FinishRegwell and FinishRegwellInText turn a finished outcome into a
 * message and an exit status, 1 for Failed and 0 otherwise. HasDisplay tells whether windows can
 * be shown, which FinishRegwell needs for its message boxes.
 */
#include "setup/ui/SetupHelpers.h"

#include <QProcess>
#include <cstdio>
#include <cstdlib>
#include <QStandardPaths>
#include <QUrl>

#include "desktop/ui/UserInteraction.h"

namespace kav {

bool OpenSamplesFolder(const std::filesystem::path& programFolder) {
  std::error_code ec;
  const auto samples = programFolder / "samples";
  // The error_code overload does not throw, so an unreadable path ends in false just as a missing
  // folder does.
  if (!std::filesystem::is_directory(samples, ec)) return false;
  UserInteraction().OpenUrl(QUrl::fromLocalFile(QString::fromStdString(samples.string())));
  return true;
}

namespace {

void RunIfPresent(const QString& tool, const QStringList& args) {
  const QString program = QStandardPaths::findExecutable(tool);
  if (program.isEmpty()) return;
  QProcess process;
  process.start(program, args);
  // Waits at most 30 seconds and ignores the result, so a failing tool does not change the outcome
  // reported to the user.
  process.waitForFinished(30000);
}

}  // namespace

bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // An empty DISPLAY or WAYLAND_DISPLAY counts as unset, but QT_QPA_PLATFORM counts even when
  // empty.
  return (x && *x) || (wayland && *wayland) || qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
}

int FinishRegwellInText(TRegwellOutcome outcome, const std::string& error) {
  if (outcome == TRegwellOutcome::Failed) {
    std::fprintf(stderr, "regwell: cannot register the file type: %s\n", error.c_str());
    return 1;
  }
  std::printf("regwell: %s\n", outcome == TRegwellOutcome::Registered ? "the project file type is registered"
                                                                       : "the editor's start state is reset");
  return 0;
}

int FinishRegwell(TRegwellOutcome outcome, const TRegwellPlaces& places, const std::string& error) {
  switch (outcome) {
    case TRegwellOutcome::EditorMissing:
      return 0;
    case TRegwellOutcome::Failed:
      UserInteraction().Message(nullptr,
                                QStringLiteral("ファイルの種類を登録できませんでした。\n%1").arg(QString::fromStdString(error)),
                                QStringLiteral("エラー"), QMessageBox::Critical, QMessageBox::Ok);
      return 1;
    // The refresh runs before the message, so completion is announced after the tools have ended
    // or timed out.
    case TRegwellOutcome::Registered:
      // The desktop learns of the new type (the association-changed notice).
      RunIfPresent(QStringLiteral("update-mime-database"), {QString::fromStdString((places.dataHome / "mime").string())});
      RunIfPresent(QStringLiteral("update-desktop-database"),
                   {QString::fromStdString((places.dataHome / "applications").string())});
      break;
    case TRegwellOutcome::LiteOnly:
      break;
  }
  UserInteraction().Message(nullptr, QStringLiteral("カベリンのインストールが完了しました "),
                            QStringLiteral("インストール完了"), QMessageBox::Information, QMessageBox::Ok);
  return 0;
}

}  // namespace kav
