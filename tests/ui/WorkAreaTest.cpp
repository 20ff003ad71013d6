#include <QAction>
#include <QComboBox>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include "Waits.h"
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
    TLayerItemObject* a = w->Project().Layers().ActiveItem();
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
    KAV_TRY_COMPARE(a->Offset().x, static_cast<int>(std::nearbyint(30 / scale)));  // applied by the 40 ms tick
    QTest::mouseRelease(w->pboxDrag, Qt::LeftButton, {}, QPoint(80, 50));
    QVERIFY(w->WM7->isEnabled());
    QVERIFY(!w->Project().IsSaved());

    const TPoint dragged = a->Offset();
    w->WM7Click();
    QCOMPARE(a->Offset(), (TPoint{0, 0}));
    QVERIFY(!w->WM7->isEnabled());
    QVERIFY(w->WMRedo->isEnabled());
    w->WMRedoClick();
    QCOMPARE(a->Offset(), dragged);
    QVERIFY(!w->WMRedo->isEnabled());
    w->WM7Click();

    QTest::mousePress(w->pboxDrag, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseMove(w->pboxDrag, QPoint(60, 60));
    QTest::mouseRelease(w->pboxDrag, Qt::LeftButton, {}, QPoint(60, 60));
    const TPoint moved = a->Offset();
    QVERIFY(moved != (TPoint{0, 0}));
    // Steps of several photos and of the order stay in one history, taken back last first.
    w->Project().Layers().SetActiveIndex(1);
    QVERIFY(w->WM7->isEnabled());
    TLayerItemObject* b = w->Project().Layers().ActiveItem();
    QTest::mousePress(w->pboxDrag, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(w->pboxDrag, Qt::LeftButton, {}, QPoint(5, 5));
    for (int i = 0; i < 3; ++i) QTest::keyClick(w.get(), Qt::Key_Right);
    QCOMPARE(b->Offset(), (TPoint{3, 0}));
    w->btnLayerReverseClick();
    QCOMPARE(w->Project().Layers().GetItem(0), b);
    QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);  // the order
    QCOMPARE(w->Project().Layers().GetItem(0), a);
    w->WM7Click();  // three nudges, one step
    QCOMPARE(b->Offset(), (TPoint{0, 0}));
    w->WM7Click();
    QCOMPARE(a->Offset(), (TPoint{0, 0}));
    QTest::keyClick(w.get(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(a->Offset(), moved);
    QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(b->Offset(), (TPoint{3, 0}));
    QVERIFY(!w->Project().IsSaved());
  }

  void arrowKeysNudgeOnlyUnlocked() {
    TScriptedUser user;
    auto w = Window();
    QVERIFY(w);
    TLayerItemObject* a = w->Project().Layers().ActiveItem();
    QTest::mousePress(w->pboxDrag, Qt::LeftButton, {}, QPoint(5, 5));  // takes the focus away from controls
    QTest::mouseRelease(w->pboxDrag, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(w.get(), Qt::Key_Right);
    QCOMPARE(a->Offset(), (TPoint{0, 0}));  // locked
    w->WM1Click();
    QTest::keyClick(w.get(), Qt::Key_Right);
    QTest::keyClick(w.get(), Qt::Key_Down);
    QTest::keyClick(w.get(), Qt::Key_Down);
    QCOMPARE(a->Offset(), (TPoint{1, 2}));
    QVERIFY(!w->Project().IsSaved());

    // A control that takes no text does not keep the arrows: they move the photo.
    w->cmbFrameRate->setFocus();
    KAV_TRY_VERIFY(w->cmbFrameRate->hasFocus());
    QTest::keyClick(w->cmbFrameRate, Qt::Key_Left);
    QCOMPARE(a->Offset(), (TPoint{0, 2}));
  }

  void densityTrackBarSetsTheOverlayDensity() {
    TScriptedUser user;
    auto w = Window();
    QVERIFY(w);
    w->tBarNoudo->setValue(3);
    QCOMPARE(w->Project().Layers().GetMonoDensity(), 0.03);
    w->tBarNoudo->setValue(70);
    QCOMPARE(w->Project().Layers().GetMonoDensity(), 0.70);
  }
};

QTEST_MAIN(WorkAreaTest)
#include "WorkAreaTest.moc"
