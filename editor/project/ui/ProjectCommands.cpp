/*
 * Runs the new, open, save and close commands on one project and its window. Opening empties the
 * project first, then hands the file to a worker on the job runner; when that ends,
 * ProjectLoadDone either keeps the result or empties the project again. The project's saved flag
 * decides whether loading or closing asks first, and its path decides whether a save needs the
 * file dialog.
 */
#include "editor/project/ui/ProjectCommands.h"

#include <QFileInfo>
#include <QWidget>
#include <utility>

#include "common/appUtil.h"
#include "desktop/ui/UserInteraction.h"
#include "editor/items/ui/uflmLayerList.h"
#include "editor/project/Project.h"
#include "editor/project/ui/uPrjLoadThread.h"

namespace kav {

TProjectCommands::TProjectCommands(QWidget* window, TProject& project, TflmLayerList& list)
    : window_(window), project_(project), list_(list) {
  // SaveTo writes through this function object, so an owner can replace the writing without
  // touching the save commands.
  ProjectWriter = [this](const QString& path) { return WriteProject(path); };
}

TProjectCommands::~TProjectCommands() {
  if (TPrjLoadThread* worker = Loader()) {
    // Abandon comes before the drain so that the worker opens no further question and stops at its
    // next check; otherwise the drain could wait for an answer from the user.
    worker->Abandon();
    load_.Drain();
  }
}

void TProjectCommands::CancelLoad() {
  if (TPrjLoadThread* worker = Loader()) worker->Cancel();
}

void TProjectCommands::StartLoad(const QString& path) {
  if (LoadRunning()) return;  // the window is disabled while one runs
  loader_ = std::make_unique<TPrjLoadThread>();
  loader_->SetMainWindow(window_, &project_, &list_);
  loader_->SetProjectPath(path);
  // The job holds a bare pointer to the worker, so loader_ must keep it alive until
  // ProjectLoadDone takes it over.
  load_.Start([worker = loader_.get()](TJobContext& context) { worker->Run(context); }, [this] { ProjectLoadDone(); });
  emit loadStarted(path);
}

void TProjectCommands::ProjectLoadDone() {
  // Taken out of loader_ first: Loader() already returns null while the messages below are open,
  // and the worker is destroyed when this method returns.
  const std::unique_ptr<TPrjLoadThread> done = std::move(loader_);
  TPrjLoadThread& worker = *done;
  const QString readError = worker.ReadError();
  if (worker.IsCancelled() || !readError.isEmpty()) {
    // Nothing of a failed or cancelled load stays, not even its name: a later
    // save asks where to write.
    ResetProject();
    // The worker turns refreshing off for a file with entries and can end before it turns it on
    // again.
    list_.SetAutoRefresh(true);
    // Reset does not touch the saved flag, and its callers set it themselves. The empty project
    // left here has nothing to save.
    project_.SetSaved(true);
    SetCaption(QString());
    if (!readError.isEmpty()) {
      UserInteraction().Beep();
      UserInteraction().Message(window_,
                                QStringLiteral("プロジェクトファイルを読み込めません。\n%1\n\n%2")
                                    .arg(worker.ProjectFile(), readError),
                                QStringLiteral("確認"), QMessageBox::Warning, QMessageBox::Ok);
    }
  } else {
    if (!worker.GetSearchFolder().isEmpty())
      project_.SetSaved(false);  // some photo paths now differ from the file
    else
      project_.SetSaved(true);
    window_->activateWindow();
    window_->setFocus();
    ReportUnreadablePhotos(window_, worker.UnreadablePhotos());
  }
  emit loadDone();
}

QString TProjectCommands::ProjectPath() const { return QString::fromStdString(project_.Path().string()); }

void TProjectCommands::SetCaption(const QString& projectPath) {
  window_->setWindowTitle(projectPath.isEmpty() ? QStringLiteral("Kavelin ")
                                                : QStringLiteral("Kavelin (%1)").arg(projectPath));
}

bool TProjectCommands::WriteProject(const QString& path) {
  std::string error;
  if (TPrjSave(project_).Save(path.toStdString(), error)) return true;
  UserInteraction().Message(window_, QStringLiteral("%1 に書き込めません").arg(path), QStringLiteral("Kavelin"),
                            QMessageBox::Critical, QMessageBox::Ok);
  return false;
}

void TProjectCommands::NewProject() {
  // Without photos the command does nothing. With photos it asks even when they are saved, unlike
  // MayDiscardForLoad.
  if (!project_.HasItems()) return;
  if (!AskOkCancel(window_, QStringLiteral("現在のデータを破棄し、プロジェクトを新規作成します。よろしいですか？")))
    return;
  ResetProject();
  project_.SetSaved(true);
  SetCaption(QString());
}

void TProjectCommands::OpenProject() {
  // Taken and cleared before any return, so a refused question or a cancelled dialog does not
  // leave the sample folder for a later plain open.
  const QString folder = std::exchange(sampleFolder_, QString());
  if (!MayDiscardForLoad()) return;
  TFileDialogRequest request;
  request.title = QStringLiteral("プロジェクトファイルを選択してください");
  request.filter = QStringLiteral("プロジェクトファイル(*.kvj)");
  request.folder = folder;
  const QString path = UserInteraction().OpenFileName(window_, request);
  if (!path.isEmpty()) OpenProjectFile(path);
}

void TProjectCommands::OpenSampleProject() {
  sampleFolder_ = QString::fromStdString((GetExeDir() / "samples").string());
  OpenProject();
}

bool TProjectCommands::MayDiscardForLoad() {
  if (!project_.HasItems() || project_.IsSaved()) return true;
  return AskOkCancel(window_, QStringLiteral("現在のデータを破棄し、別プロジェクトをロードします。よろしいですか？"));
}

void TProjectCommands::OpenProjectFile(const QString& path) {
  ResetProject();
  StartLoad(path);
  // Set after ResetProject, which clears the path. A failed or cancelled load resets the project
  // again and so drops this name too.
  project_.SetPath(path.toStdString());
  // Cleared last because OpenStartupProject passes this very string by reference: clearing it
  // earlier would empty `path` before it is used. Once empty, later activations open nothing.
  StartupProjectPath.clear();
}

void TProjectCommands::ResetProject() {
  project_.Reset();
  window_->update();
}

void TProjectCommands::OpenStartupProject() {
  if (StartupProjectPath.isEmpty()) return;
  // Paints the window at once, before the load starts, instead of waiting for the event loop.
  window_->repaint();
  OpenProjectFile(StartupProjectPath);
}

void TProjectCommands::FilesDropped(const QStringList& paths) {
  if (paths.isEmpty()) return;
  window_->raise();
  window_->activateWindow();
  // Only the exact lower-case extension marks a project file.
  if (paths.size() == 1 && QFileInfo(paths.first()).suffix() == QStringLiteral("kvj")) {
    // A refused question ends the drop here; the project file is not passed on to the photo
    // import.
    if (MayDiscardForLoad()) OpenProjectFile(paths.first());
    return;
  }
  // Every dropped file goes to the import, which names the ones it cannot take.
  if (OnImportPhotos) OnImportPhotos(paths);
}

void TProjectCommands::Save() {
  if (!project_.HasItems()) return;
  // A file deleted or moved since it was opened sends the save to the dialog.
  const QString path = ProjectPath();
  if (path.isEmpty() || !QFileInfo::exists(path))
    SaveUnderNewName();
  else
    SaveTo(path);
}

void TProjectCommands::SaveAs() {
  if (!project_.HasItems()) return;
  SaveUnderNewName();
}

void TProjectCommands::SaveUnderNewName() {
  TFileDialogRequest request;
  request.filter = QStringLiteral("プロジェクトファイル(*.kvj)");
  request.defaultSuffix = QStringLiteral("kvj");
  const QString path = UserInteraction().SaveFileName(window_, request);
  if (path.isEmpty()) return;
  project_.SetPath(path.toStdString());
  SaveTo(path);
}

void TProjectCommands::SaveTo(const QString& path) {
  // With no writer or a failed write, the saved flag and the caption stay as they were. CloseQuery
  // relies on this.
  if (ProjectWriter && ProjectWriter(path)) {
    project_.SetSaved(true);
    SetCaption(path);
  }
}

bool TProjectCommands::CloseQuery() {
  if (project_.IsSaved()) return true;
  UserInteraction().Beep();
  const auto answer = UserInteraction().Message(
      window_, QStringLiteral("プロジェクトデータが保存されていません。保存しますか？"), QStringLiteral("確認"),
      QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  if (answer == QMessageBox::Yes) {
    Save();
    // Save returns no result, so the flag stands in for one: after a cancelled dialog or a failed
    // write it is still false and the window stays open.
    return project_.IsSaved();
  }
  // No closes and gives up the changes; Cancel, or dismissing the question, keeps the window open.
  return answer == QMessageBox::No;
}

}  // namespace kav
