#include <QTest>
#include <QThread>
#include <atomic>
#include <vector>

#include "Waits.h"
#include "desktop/ui/JobRunner.h"

using namespace kav;

class JobRunnerTest : public QObject {
  Q_OBJECT

 private slots:
  // Progress and the end are heard on the GUI thread, in order; the work's
  // calls onto the GUI thread run there while it waits; a second start while
  // one runs is refused.
  void progressCallsAndTheEndComeOnTheGuiThread() {
    TJobRunner runner;
    QThread* gui = QThread::currentThread();
    std::vector<int> told;
    bool wrongThread = false, ended = false;
    std::atomic<bool> release{false};
    QThread* ranOn = nullptr;
    QVERIFY(runner.Start(
        [&](TJobContext& context) {
          ranOn = QThread::currentThread();
          for (int i = 1; i <= 3; ++i) context.Progress(i, 3);
          int asked = 0;
          context.OnGuiThread([&] {
            wrongThread |= QThread::currentThread() != gui;
            asked = 7;
          });
          if (asked != 7) wrongThread = true;
          while (!release) QThread::msleep(1);
        },
        [&] {
          wrongThread |= QThread::currentThread() != gui;
          ended = true;
        },
        [&](int done, int total) {
          wrongThread |= QThread::currentThread() != gui || total != 3;
          told.push_back(done);
        }));
    QVERIFY(runner.Running());
    QVERIFY(!runner.Start([](TJobContext&) {}, [] {}));
    release = true;
    KAV_TRY_VERIFY(ended);
    QVERIFY(!runner.Running());
    QVERIFY(!wrongThread);
    QVERIFY(ranOn != gui);
    QCOMPARE(told, (std::vector<int>{1, 2, 3}));
    QVERIFY(runner.Start([](TJobContext&) {}, [] {}));  // free again
    KAV_TRY_VERIFY(!runner.Running());
  }

  // A cancel reaches the work; draining a work that is blocked in a call onto
  // the GUI thread serves the call, waits for the end and tells nobody.
  void cancelAndDrainEndAWorkBlockedOnTheGuiThread() {
    TJobRunner runner;
    bool ended = false, served = false, progressAfter = false;
    std::atomic<bool> started{false};
    runner.Start(
        [&](TJobContext& context) {
          started = true;
          while (!context.CancelRequested()) QThread::msleep(1);
          context.OnGuiThread([&] { served = true; });
          context.Progress(1, 1);
        },
        [&] { ended = true; }, [&](int, int) { progressAfter = true; });
    KAV_TRY_VERIFY(started);
    runner.Cancel();
    runner.Drain();
    QVERIFY(served);
    QVERIFY(!runner.Running());
    QCoreApplication::processEvents();
    QVERIFY(!ended);
    QVERIFY(!progressAfter);
  }

  // A runner that goes while its work runs stops it first: nothing of it runs afterwards.
  void aRunnerGoneWithItsWorkTellsNothingAfterwards() {
    bool ended = false;
    {
      TJobRunner runner;
      runner.Start([](TJobContext& context) { context.OnGuiThread([] {}); }, [&] { ended = true; });
    }
    QCoreApplication::processEvents();
    QVERIFY(!ended);
  }
};

QTEST_MAIN(JobRunnerTest)
#include "JobRunnerTest.moc"
