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
  // The window that owns the progress and whose collection receives the items.
  void SetMainWindow(QWidget* window, TLayerManagement* collection);
  void SetPaths(const QStringList& paths) { paths_ = paths; }
  void Cancel() { cancelled_ = true; }
  int RejectedCount() const { return rejected_; }

 protected:
  void run() override;

 private:
  void OnGuiThread(const std::function<void()>& work);

  QWidget* window_ = nullptr;
  TLayerManagement* collection_ = nullptr;
  QStringList paths_;
  bool insertAfterActive_ = false;
  std::atomic<bool> cancelled_{false};
  int rejected_ = 0;
  std::unique_ptr<TExecProgress> progress_;  // made and destroyed on the GUI thread
};

}  // namespace kav
