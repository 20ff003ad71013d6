#pragma once
// Reads a project file on the job runner's thread and rebuilds the project:
// guides, trimming box, the photos with their offsets, the rotation. Reading
// the file and decoding photos run on the worker; every change of the
// project, every window and question runs on the GUI thread while the worker waits.
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class QWidget;

namespace kav {

class TExecProgress;
class TJobContext;
class TProject;
class TflmLayerList;

class TPrjLoadThread {
 public:
  TPrjLoadThread();
  ~TPrjLoadThread();

  // The window that owns the progress and the questions, the project to fill, its item list.
  void SetMainWindow(QWidget* window, TProject* project, TflmLayerList* list);
  // The load; on the runner's thread.
  void Run(TJobContext& context);
  void SetProjectPath(const QString& path) {
    if (!path.isEmpty()) projectFile_ = path;
  }
  const QString& ProjectFile() const { return projectFile_; }
  void Cancel() { cancelled_ = true; }
  // Cancels for a window that is going away: no more questions, no finishing.
  void Abandon() {
    abandoned_ = true;
    cancelled_ = true;
  }
  bool IsCancelled() const { return cancelled_; }
  QString GetSearchFolder() const { return searchFolder_; }
  // Why the project file could not be read; empty when it was read.
  const QString& ReadError() const { return readError_; }
  // Photos that became items but could not be decoded.
  const QStringList& UnreadablePhotos() const { return unreadable_; }

 private:
  void OnGuiThread(const std::function<void()>& work);
  // On the GUI thread: the photo file to load for a stored path, asking the
  // user when it is missing; empty (and cancelled) when the user gives up.
  QString ResolvePath(const QString& stored, bool notLastItem);
  QString AskForPhoto(const QString& name);

  QWidget* window_ = nullptr;
  TProject* project_ = nullptr;
  TflmLayerList* list_ = nullptr;
  TJobContext* context_ = nullptr;  // while it runs
  QString projectFile_;
  QString searchFolder_;  // ends with a separator; empty until a folder is chosen
  QString readError_;
  QStringList unreadable_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> abandoned_{false};
  std::unique_ptr<TExecProgress> progress_;  // made and destroyed on the GUI thread
};

}  // namespace kav
