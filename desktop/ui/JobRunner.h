#pragma once
// One long task off the GUI thread, the same way for every program: the work
// runs on a thread of its own; it tells its progress and asks the GUI thread
// to do things (blocking, so it can wait for a window's answer) through its
// context; a cancel request reaches it there; its end is heard on the GUI
// thread, never after the runner is gone. Draining serves the work's calls
// while waiting, so a work blocked in one can still end.
#include <QObject>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

namespace kav {

// What a running work sees of the runner; used from the work's thread.
class TJobContext : public std::enable_shared_from_this<TJobContext> {
 public:
  bool CancelRequested() const { return cancel_; }
  // The same, for an engine that watches a flag of its own kind.
  const std::atomic<bool>* CancelFlag() const { return &cancel_; }
  // Tells the runner's progress handler, on the GUI thread, later.
  void Progress(int done, int total);
  // Runs `work` on the GUI thread and waits for it.
  void OnGuiThread(const std::function<void()>& work);

 private:
  friend class TJobRunner;
  QObject* gateway_ = nullptr;
  std::function<void(int, int)> progress_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> drained_{false};  // a drained job's progress is nobody's to hear
};

class TJobRunner {
 public:
  using TWork = std::function<void(TJobContext&)>;

  TJobRunner() = default;
  TJobRunner(const TJobRunner&) = delete;
  TJobRunner& operator=(const TJobRunner&) = delete;
  ~TJobRunner() { Drain(); }

  // Starts `work` unless one runs already (false then). `done` and `progress`
  // run on the GUI thread; `done` once the work has ended and its thread is gone.
  bool Start(TWork work, std::function<void()> done, std::function<void(int done, int total)> progress = {});
  // From start until `done` has been told (or the runner drained).
  bool Running() const { return thread_ != nullptr; }
  void Cancel() {
    if (context_) context_->cancel_ = true;
  }
  // Waits for the work to end while serving its calls onto the GUI thread,
  // then forgets it: its `done` is not told. Ask the work to stop before.
  void Drain();

 private:
  QObject gateway_;
  QThread* thread_ = nullptr;
  std::shared_ptr<TJobContext> context_;
};

}  // namespace kav
