#pragma once
// Adds a list of photo files to the project on a thread of its own. Decoding
// runs on the worker; every change to the collection and every window call
// runs on the GUI thread while the worker waits.
#include <QStringList>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

class QWidget;

namespace kav {

class TExecProgress;
class TLayerManagement;

class TPrjItemLoadThread : public QThread {
  Q_OBJECT
 public:
  static constexpr int PauseMs = 100;

  TPrjItemLoadThread();
  ~TPrjItemLoadThread() override;

  void SetInsertAfterActive(bool on) { insertAfterActive_ = on; }
  // The window that owns the progress, the collection that receives the items,
  // and the object on the GUI thread that runs the worker's calls there (the
  // window when none is given).
  void SetMainWindow(QWidget* window, TLayerManagement* collection, QObject* gateway = nullptr);
  void SetPaths(const QStringList& paths) { paths_ = paths; }
  void Cancel() { cancelled_ = true; }
  // Cancels for a window that is going away: the end asks the user nothing.
  void Abandon() {
    abandoned_ = true;
    cancelled_ = true;
  }
  int RejectedCount() const { return rejected_; }

 protected:
  void run() override;

 private:
  void OnGuiThread(const std::function<void()>& work);

  QWidget* window_ = nullptr;
  QObject* gateway_ = nullptr;
  TLayerManagement* collection_ = nullptr;
  QStringList paths_;
  bool insertAfterActive_ = false;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> abandoned_{false};
  int rejected_ = 0;
  std::unique_ptr<TExecProgress> progress_;  // made and destroyed on the GUI thread
};

}  // namespace kav
