#include <QAction>
#include <QComboBox>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include "ScriptedInteraction.h"
#include "UiFixtures.h"
#include "editor/workarea/ui/WorkAreaWidgets.h"

using namespace kav;
using namespace kav::test;

class WorkAreaTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  std::unique_ptr<TfrmMain> Window() { return ShownWindowWithPhotos(dir_.path(), {"a.png", "b.png"}); }

 private slots:
  void initTestCase() { QVERIFY(IsolateUserFolder()); }

  void pointerDragMovesThePhotoOnTheTimerAndUndoes() {
    TScriptedUser user;
    auto w = Window();
    QVERIFY(w);
    TLayerItemObject* a = w->Layers().ActiveItem();
    QVERIFY(a);
    QVERIFY(!w->pboxDrag->isHidden());

    QTest::mousePress(w->pboxDrag, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseMove(w->pboxDrag, QPoint(80, 50));
    QTest::mouseRelease(w->pboxDrag, Qt::LeftButton, {}, QPoint(80, 50));
    QCOMPARE(a->Offset(), (TPoint{0, 0}));  // locked at start: no drag
    QVERIFY(!w->WM7->isEnabled());

    w->WM1Click();  // unlock
    QVERIFY(!w->WorkArea().ImageLocked());
    const double scale = w->WorkArea().DisplayScale();
    QTest::mousePress(w->pboxDrag, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseMove(w->pboxDrag, QPoint(80, 50));
    QTRY_COMPARE(a->Offset().x, static_cast<int>(std::nearbyint(30 / scale)));  // applied by the 40 ms tick
    QTest::mouseRelease(w->pboxDrag, Qt::LeftButton, {}, QPoint(80, 50));
    QVERIFY(w->WM7->isEnabled());
    QVERIFY(!w->FormManagement().IsSaved());

    w->WM7Click();
    QCOMPARE(a->Offset(), (TPoint{0, 0}));
    QVERIFY(!w->WM7->isEnabled());

    QTest::mousePress(w->pboxDrag, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseMove(w->pboxDrag, QPoint(60, 60));
    QTest::mouseRelease(w->pboxDrag, Qt::LeftButton, {}, QPoint(60, 60));
    QVERIFY(w->WM7->isEnabled());
    w->Layers().SetActiveIndex(1);  // another item: the undo is gone
    QVERIFY(!w->WM7->isEnabled());
  }

  void arrowKeysNudgeOnlyWithoutFocusedControlAndUnlocked() {
    TScriptedUser user;
    auto w = Window();
    QVERIFY(w);
    TLayerItemObject* a = w->Layers().ActiveItem();
    QTest::mousePress(w->pboxDrag, Qt::LeftButton, {}, QPoint(5, 5));  // takes the focus away from controls
    QTest::mouseRelease(w->pboxDrag, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(w.get(), Qt::Key_Right);
    QCOMPARE(a->Offset(), (TPoint{0, 0}));  // locked
    w->WM1Click();
    QTest::keyClick(w.get(), Qt::Key_Right);
    QTest::keyClick(w.get(), Qt::Key_Down);
    QTest::keyClick(w.get(), Qt::Key_Down);
    QCOMPARE(a->Offset(), (TPoint{1, 2}));
    QVERIFY(!w->FormManagement().IsSaved());

    w->cmbFrameRate->setFocus();
    QTRY_VERIFY(w->cmbFrameRate->hasFocus());
    QTest::keyClick(w->cmbFrameRate, Qt::Key_Left);
    QTest::keyClick(w.get(), Qt::Key_Left);
    QCOMPARE(a->Offset(), (TPoint{1, 2}));
  }

  void densityTrackBarSetsTheOverlayDensity() {
    TScriptedUser user;
    auto w = Window();
    QVERIFY(w);
    w->tBarNoudo->setValue(3);
    QCOMPARE(w->Layers().GetMonoDensity(), 0.03);
    w->tBarNoudo->setValue(70);
    QCOMPARE(w->Layers().GetMonoDensity(), 0.70);
  }
};

QTEST_MAIN(WorkAreaTest)
#include "WorkAreaTest.moc"
