/*
 * Drives a progress controller through Setup, Start, StepIt and Finish and reads the result from
 * the dialog it hands out. Start shows the dialog and locks the owner, if there is one; Finish
 * reverses both, after which the same controller can start again. Cancelling only calls OnCancel:
 * the window stays up until the operation itself calls Finish.
 */
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "desktop/ui/ExecProgress.h"
#include "desktop/ui/ufrmProgressDialog.h"

using namespace kav;

class ExecProgressTest : public QObject {
  Q_OBJECT

 private slots:
  void showsDisablesOwnerAndRestoresIt() {
    QWidget owner;
    owner.show();
    TExecProgress progress(&owner);
    progress.Setup(QStringLiteral("しばらくお待ちください"), QStringLiteral("データ読み込み中..."), 10, 0);
    progress.Start();
    TfrmProgressDialog* d = progress.Dialog();
    QVERIFY(d->isVisible());
    QVERIFY(!owner.isEnabled());
    QVERIFY(d->isEnabled());
    QVERIFY(d->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(d->windowTitle(), QStringLiteral("しばらくお待ちください"));
    QCOMPARE(d->lblCaption->text(), QStringLiteral("データ読み込み中..."));
    // 272 × 79 as designed, wider where the title would be cut.
    QCOMPARE(d->height(), 79);
    QVERIFY(d->width() >= 272);
    progress.Finish();
    QVERIFY(owner.isEnabled());
    QVERIFY(!d->isVisible());
    progress.Start();  // a finished controller can start again
    QVERIFY(d->isVisible());
    progress.Finish();
  }

  void withoutOwnerOnlyShowsAndHides() {
    TExecProgress progress(nullptr);
    progress.Setup("t", "m", 3, 0);
    progress.Start();
    QVERIFY(progress.Dialog()->isVisible());
    progress.Finish();
    QVERIFY(!progress.Dialog()->isVisible());
  }

  void stepsStopFullAtTheEnd() {
    TExecProgress progress(nullptr);
    progress.Setup("t", "m", 3, 0);
    // Five steps against a maximum of 3: the controller's position counts on to 5, while the bar
    // is held at 3.
    for (int i = 0; i < 5; ++i) progress.StepIt();
    QCOMPARE(progress.GetPosition(), 5);
    QCOMPARE(progress.Dialog()->pbarMain->value(), 3);
    progress.Setup("t", "m", 3, 0);  // Setup starts from nothing again
    QCOMPARE(progress.Dialog()->pbarMain->value(), 0);
  }

  void cancelButtonAndEscapeReachTheOperation() {
    TExecProgress progress(nullptr);
    int cancels = 0;
    progress.OnCancel = [&](TExecProgress& p) {
      QCOMPARE(&p, &progress);
      ++cancels;
    };
    progress.Setup("t", "m", 3, 0);
    progress.Start();
    // Two clicks and one Escape make three calls, so a press neither disables the button nor
    // swallows the next one, and a handler must bear being called more than once.
    QTest::mouseClick(progress.Dialog()->btnCancel, Qt::LeftButton);
    QTest::mouseClick(progress.Dialog()->btnCancel, Qt::LeftButton);
    QTest::keyClick(progress.Dialog(), Qt::Key_Escape);
    QCOMPARE(cancels, 3);
    QVERIFY(progress.Dialog()->isVisible());  // up until the operation finishes
    progress.Finish();
  }

  void notCancelableHasNoButtonAndIgnoresEscape() {
    TExecProgress progress(nullptr);
    int cancels = 0;
    progress.OnCancel = [&](TExecProgress&) { ++cancels; };
    progress.SetCancelable(false);
    progress.Setup("t", "m", 3, 0);
    progress.Start();
    // Without the button the window is 30 pixels lower, 49 instead of 79.
    QCOMPARE(progress.Dialog()->height(), 79 - 30);
    QVERIFY(!progress.Dialog()->btnCancel->isVisible());
    QTest::keyClick(progress.Dialog(), Qt::Key_Escape);
    QCOMPARE(cancels, 0);
    // Changed while the window is up: button and height come back at once, without another Setup
    // or Start.
    progress.SetCancelable(true);
    QCOMPARE(progress.Dialog()->height(), 79);
    QVERIFY(progress.Dialog()->btnCancel->isVisible());
    progress.Finish();
  }

  void emptyCancelHandlerDoesNothing() {
    TExecProgress progress(nullptr);
    progress.Start();
    // OnCancel was never assigned, and calling an empty std::function would throw.
    QTest::mouseClick(progress.Dialog()->btnCancel, Qt::LeftButton);
    QVERIFY(progress.Dialog()->isVisible());
  }
};

QTEST_MAIN(ExecProgressTest)
#include "ExecProgressTest.moc"
