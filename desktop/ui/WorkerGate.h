#pragma once
// The GUI-thread end of a background worker: the object its blocking calls
// onto the GUI thread are posted to, and the worker's lifetime. Draining serves
// those calls while waiting, so that a worker blocked in one can still end.
// Completion handlers are connected with their owner as context, so that they
// never run after that owner is gone.
#include <QObject>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>

namespace kav {

class TWorkerGate {
 public:
  TWorkerGate() = default;
  TWorkerGate(const TWorkerGate&) = delete;
  TWorkerGate& operator=(const TWorkerGate&) = delete;
  ~TWorkerGate() { Drain(); }

  QObject* Gateway() { return &gateway_; }
  // The worker deletes itself once it has ended, unless drained first.
  void Track(QThread* worker) {
    worker_ = worker;
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
  }
  QThread* Worker() const { return worker_.data(); }
  bool Running() const { return worker_ && worker_->isRunning(); }

  // Waits for the worker to end while serving its calls, then deletes it;
  // nothing of it runs afterwards. Tell the worker to stop before.
  void Drain() {
    QThread* worker = worker_.data();
    if (!worker) return;
    // A worker blocked in a call cannot have ended, so serving until it has ended
    // leaves no call of it behind.
    while (!worker->wait(5)) QCoreApplication::sendPostedEvents(&gateway_, QEvent::MetaCall);
    delete worker;  // its pending notifications go with it
  }

 private:
  QObject gateway_;
  QPointer<QThread> worker_;
};

}  // namespace kav
