#pragma once
// Adds a list of photo files to the project on the job runner's thread.
// Decoding runs on the worker; every change to the collection and every
// window call runs on the GUI thread while the worker waits.
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class QWidget;

namespace kav {

class TExecProgress;
class TJobContext;
class TLayerManagement;

class TPrjItemLoadThread {
 public:
  static constexpr int PauseMs = 100;

  TPrjItemLoadThread();
  ~TPrjItemLoadThread();

  void SetInsertAfterActive(bool on) { insertAfterActive_ = on; }
  // The window that owns the progress and the collection that receives the items.
  void SetMainWindow(QWidget* window, TLayerManagement* collection);
  // The import; on the runner's thread.
  void Run(TJobContext& context);
  void SetPaths(const QStringList& paths) { paths_ = paths; }
  void Cancel() { cancelled_ = true; }
  // Cancels for a window that is going away: the end asks the user nothing.
  void Abandon() {
    abandoned_ = true;
    cancelled_ = true;
  }
  int RejectedCount() const { return rejected_; }

 private:
  void OnGuiThread(const std::function<void()>& work);

  QWidget* window_ = nullptr;
  TJobContext* context_ = nullptr;  // while it runs
  TLayerManagement* collection_ = nullptr;
  QStringList paths_;
  bool insertAfterActive_ = false;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> abandoned_{false};
  int rejected_ = 0;
  std::unique_ptr<TExecProgress> progress_;  // made and destroyed on the GUI thread
};

}  // namespace kav
