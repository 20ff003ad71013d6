#pragma once
// The project commands of the main window: new, open, save, save as, files
// dropped on the window, the project named on the command line, and the
// question before closing with unsaved changes.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace kav {

class TFormManagement;
class TProject;

class TProjectCommands {
 public:
  TProjectCommands(QWidget* window, TProject& project, TFormManagement& forms);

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

  QString ProjectPath() const;
  void SetCaption(const QString& projectPath);

  // Exactly one command-line argument names a project to open at the first activation.
  QString StartupProjectPath;
  // Writes the project file; reports a failure to the user and returns false.
  std::function<bool(const QString& path)> ProjectWriter;
  // Hands a project file to the project load.
  std::function<void(const QString& path)> OnLoad;
  // Imports dropped image files (unsorted).
  std::function<void(const QStringList& files)> OnImportPhotos;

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
  TFormManagement& forms_;
  QString sampleFolder_;  // where the next open dialog starts, once
};

}  // namespace kav
