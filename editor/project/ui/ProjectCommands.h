#pragma once
// The project commands of the main window: new, open, save, save as, files
// dropped on the window, the project named on the command line, and the
// question before closing with unsaved changes.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include <memory>

#include "desktop/ui/JobRunner.h"

class QWidget;

namespace kav {

class TPrjLoadThread;
class TProject;
class TflmLayerList;

class TProjectCommands : public QObject {
  Q_OBJECT
 public:
  TProjectCommands(QWidget* window, TProject& project, TflmLayerList& list);
  // A running load is stopped and has ended before the commands go.
  ~TProjectCommands() override;

  void NewProject();
  void OpenProject();
  // The open command, its dialog starting in the installed sample folder.
  void OpenSampleProject();
  void Save();
  void SaveAs();
  // Files dropped on the window: one project file opens, image files are imported.
  void FilesDropped(const QStringList& paths);
  // At each activation: opens the command line's project once.
  void OpenStartupProject();
  // The close question; true when the window may close.
  bool CloseQuery();
  // Empties the project and shows it as new.
  void ResetProject();
  // Starts the background load of a project file into the (reset) project.
  void StartLoad(const QString& path);
  bool LoadRunning() const { return load_.Running(); }
  void CancelLoad();
  // After the load worker has ended: keeps what it built, or leaves a new, empty
  // project when it was cancelled or the file could not be read.
  void ProjectLoadDone();

  QString ProjectPath() const;
  void SetCaption(const QString& projectPath);

  // Exactly one command-line argument names a project to open at the first activation.
  QString StartupProjectPath;
  // Writes the project file; reports a failure to the user and returns false.
  std::function<bool(const QString& path)> ProjectWriter;
  // Imports dropped image files (unsorted).
  std::function<void(const QStringList& files)> OnImportPhotos;

 signals:
  void loadStarted(const QString& path);
  void loadDone();

 private:
  // With unsaved items, asks whether they may be dropped for another project.
  bool MayDiscardForLoad();
  // Empties the project and hands the file to the project load.
  void OpenProjectFile(const QString& path);
  // The save dialog, then SaveTo; nothing when it is cancelled.
  void SaveUnderNewName();
  // Writes the project; on success it counts as saved under that name.
  void SaveTo(const QString& path);
  bool WriteProject(const QString& path);

  QWidget* window_;
  TProject& project_;
  TPrjLoadThread* Loader() const { return loader_.get(); }

  TflmLayerList& list_;
  QString sampleFolder_;  // where the next open dialog starts, once
  std::unique_ptr<TPrjLoadThread> loader_;
  TJobRunner load_;  // after the load it runs: stopped before the load goes
};

}  // namespace kav
