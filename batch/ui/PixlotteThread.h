#pragma once
// Pixlotte's conversion work: converts the list one file after the other
// behind a progress window with a cancel button, and counts the files that
// failed or were skipped. It runs on the job runner's thread.
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

#include "batch/PixlotteRun.h"

class QWidget;

namespace kav {

class TExecProgress;
class TJobContext;

// The progress window of a run: caption, message, bar and cancel button.
class TProgBarCtl {
 public:
  explicit TProgBarCtl(QWidget* owner);
  ~TProgBarCtl();
  void Init(const QString& caption, const QString& message, int minimum, int maximum);
  void Show(std::function<void()> onCancel);
  void SetPosition(int position);
  void Close();
  TExecProgress& Progress() { return *progress_; }

 private:
  std::unique_ptr<TExecProgress> progress_;
};

class TPixlotteThread {
 public:
  static constexpr int PauseMs = 30;

  TPixlotteThread(QWidget* owner, QStringList files, TBatchOptions options);
  ~TPixlotteThread();
  // The conversion; on the runner's thread.
  void Run(TJobContext& context);

  void RequestCancel() { cancelRequested_ = true; }
  bool Completed() const { return completed_; }
  int FailCount() const { return failCount_; }

 private:
  QWidget* owner_;
  QStringList files_;
  TBatchOptions options_;
  std::atomic<bool> cancelRequested_{false};
  bool completed_ = false;
  int failCount_ = 0;
  int done_ = 0;
  std::unique_ptr<TProgBarCtl> progress_;  // made and released on the GUI thread
};

}  // namespace kav
