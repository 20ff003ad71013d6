#include "desktop/ui/JobRunner.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace kav {

void TJobContext::Progress(int done, int total) {
  if (drained_) return;
  QMetaObject::invokeMethod(gateway_, [self = shared_from_this(), done, total] {
    if (self->progress_ && !self->drained_) self->progress_(done, total);
  }, Qt::QueuedConnection);
}

void TJobContext::OnGuiThread(const std::function<void()>& work) {
  if (QThread::currentThread() == gateway_->thread())
    work();
  else
    QMetaObject::invokeMethod(gateway_, work, Qt::BlockingQueuedConnection);
}

bool TJobRunner::Start(TWork work, std::function<void()> done, std::function<void(int, int)> progress) {
  if (thread_) return false;
  auto context = std::make_shared<TJobContext>();
  context->gateway_ = &gateway_;
  context->progress_ = std::move(progress);
  context_ = context;
  thread_ = QThread::create([work = std::move(work), context] { work(*context); });
  QThread* thread = thread_;
  QObject::connect(thread, &QThread::finished, &gateway_, [this, thread, context, done = std::move(done)] {
    if (thread != thread_) return;  // drained meanwhile
    thread_ = nullptr;
    // Progress posted before the end has been told; none comes after.
    context->drained_ = true;
    context_.reset();
    thread->wait();
    thread->deleteLater();  // not inside its own notice
    if (done) done();
  });
  thread->start();
  return true;
}

void TJobRunner::Drain() {
  QThread* thread = thread_;
  if (!thread) return;
  thread_ = nullptr;
  context_->drained_ = true;
  // A work blocked in a call cannot have ended, so serving until it has ended
  // leaves no call of it behind.
  while (!thread->wait(5)) QCoreApplication::sendPostedEvents(&gateway_, QEvent::MetaCall);
  delete thread;
  context_.reset();
}

}  // namespace kav
