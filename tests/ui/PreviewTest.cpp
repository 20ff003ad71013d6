#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QScrollArea>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include "Waits.h"
#include "ScriptedInteraction.h"
#include "UiFixtures.h"
#include "editor/items/ui/uflmLayerList.h"
#include "editor/workarea/ui/DataPreview.h"
#include "editor/workarea/ui/WorkAreaController.h"
#include "editor/workarea/ui/WorkAreaWidgets.h"

using namespace kav;
using namespace kav::test;

class PreviewTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  std::unique_ptr<TfrmMain> Window() { return ShownWindowWithPhotos(dir_.path(), {"a.png", "b.png", "c.png"}); }

  static int ActiveIndex(TfrmMain& w) { return w.Layers().ActiveItem()->Index(); }

 private slots:
  void initTestCase() { QVERIFY(IsolateUserFolder()); }

  void framesPerSecondGiveTheirIntervals() {
    const QMap<int, int> expected{{1, 1000}, {3, 333}, {5, 200}, {8, 125}, {10, 100}, {12, 83},
                                  {15, 67},  {18, 56}, {20, 50}, {24, 42}, {30, 33}};
    TScriptedUser user;
    TfrmMain w(QuietOptions());
    QCOMPARE(w.cmbFrameRate->count(), expected.size());
    for (int i = 0; i < w.cmbFrameRate->count(); ++i) {
      w.cmbFrameRate->setCurrentIndex(i);
      QCOMPARE(w.Preview().Interval(), expected.value(w.cmbFrameRate->currentText().toInt()));
    }
    w.Preview().SetInterval(9);  // too short: ignored
    QCOMPARE(w.Preview().Interval(), 33);
  }

  // With the overlay or a comparison on, the spin shows each photo as its
  // frame will be: the photo alone, not the tinted overlay.
  void playsThePhotosAsTheExportMakesThem() {
    TScriptedUser user;
    auto w = Window();
    QVERIFY(w);
    w->btnLayerMono->click();
    QVERIFY(w->Layers().GetMonoMode() == 1);
    w->Layers().SetAllMonoTarget(true);
    for (QAction* view : {static_cast<QAction*>(nullptr), w->WMDifference}) {
      if (view) view->trigger();
      w->btnPreview->click();
      QVERIFY(w->Preview().Playing());
      for (int i = 0; i < 3; ++i) {
        w->Preview().Tick();
        Bitmap24 alone(w->WorkAreaControl().WorkBitmap.Width(), w->WorkAreaControl().WorkBitmap.Height());
        alone.FillWhite();
        w->Layers().ActiveItem()->DrawTo(alone);
        QVERIFY2(w->WorkAreaControl().WorkBitmap == alone, qPrintable(QString::number(i)));
      }
      w->btnPreview->click();
      QVERIFY(!w->Preview().Playing());
      // Stopped, the work area shows the overlay again.
      Bitmap24 alone(w->WorkAreaControl().WorkBitmap.Width(), w->WorkAreaControl().WorkBitmap.Height());
      alone.FillWhite();
      w->Layers().ActiveItem()->DrawTo(alone);
      QVERIFY(!(w->WorkAreaControl().WorkBitmap == alone));
    }
  }

  void playsFromTheActiveItemAndLoops() {
    TScriptedUser user;
    auto w = Window();
    QVERIFY(w);
    w->Layers().SetActiveIndex(1);
    w->btnPreview->click();
    QVERIFY(w->Preview().Playing());
    QVERIFY(w->flmLayer->scrLayerList->isHidden());
    QList<int> shown;
    for (int i = 0; i < 4; ++i) {
      w->Preview().Tick();
      shown << ActiveIndex(*w);
    }
    QCOMPARE(shown, (QList<int>{1, 2, 0, 1}));
    w->Preview().Tick();
    w->OM2Click();  // Ctrl+A stops it too
    QVERIFY(!w->btnPreview->isChecked());
    QVERIFY(!w->Preview().Playing());
    QCOMPARE(ActiveIndex(*w), 2);  // the last shown item stays active
    QVERIFY(!w->flmLayer->scrLayerList->isHidden());
  }

  void theTimerAdvancesTheFrames() {
    TScriptedUser user;
    auto w = Window();
    QVERIFY(w);
    w->cmbFrameRate->setCurrentText("30");
    w->pMenuWork1->trigger();
    QVERIFY(w->btnPreview->isChecked());
    KAV_TRY_COMPARE(ActiveIndex(*w), 2);
    w->pMenuWork1->trigger();
    QVERIFY(!w->Preview().Playing());
  }

  void playingLocksEditingAndStoppingRestoresIt() {
    TScriptedUser user;
    auto w = Window();
    QVERIFY(w);
    w->WM4Click();  // guides hidden, box shown
    w->WM1Click();  // image unlocked
    QVERIFY(!w->WorkArea().ImageLocked());
    QVERIFY(!w->btnSave->isEnabled());  // saved
    w->btnPreview->click();
    for (QWidget* off : std::initializer_list<QWidget*>{w->btnLayerNew, w->btnLayerMono, w->tBarNoudo, w->btnImageLock,
                                                        w->btnProjectOpen, w->btnSave, w->btnFlashExport,
                                                        w->btnHTMLPreview})
      QVERIFY2(!off->isEnabled(), qPrintable(off->objectName()));
    for (QAction* off : {w->F1->menuAction(), w->L1->menuAction(), w->W1->menuAction(), w->H1->menuAction(), w->OM1,
                         w->OM8, w->pMenuWork2, w->pMenuWork6})
      QVERIFY2(!off->isEnabled(), qPrintable(off->objectName()));
    QVERIFY(w->btnPreview->isEnabled() && w->cmbFrameRate->isEnabled() && w->OM2->isEnabled() &&
            w->pMenuWork1->isEnabled());
    QVERIFY(!w->Band().GetVisible());
    QVERIFY(w->Band().GetShadowVisible());

    // Presses and arrow keys move nothing while it plays.
    const TPoint before = w->Layers().ActiveItem()->Offset();
    QTest::mousePress(w->pboxDrag, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseMove(w->pboxDrag, QPoint(90, 90));
    QTest::mouseRelease(w->pboxDrag, Qt::LeftButton, {}, QPoint(90, 90));
    QVERIFY(!w->FormKeyDown(Qt::Key_Left));
    QCOMPARE(w->Layers().ActiveItem()->Offset(), before);

    w->btnPreview->click();
    QVERIFY(w->btnLayerNew->isEnabled() && w->btnProjectOpen->isEnabled() && w->F1->menuAction()->isEnabled());
    QVERIFY(!w->btnSave->isEnabled());  // it was saved before
    QVERIFY(!w->btnAllVisible->isEnabled() || w->btnAllVisible->isHidden());
    QVERIFY(w->Band().GetVisible());
    QVERIFY(!w->Guides().GetVisible());
    QVERIFY(!w->Band().GetShadowVisible());
    QVERIFY(!w->WorkArea().ImageLocked());
    QVERIFY(w->FormKeyDown(Qt::Key_Left));  // editing works again
    QVERIFY(w->btnSave->isEnabled());       // and marks the project modified

    w->btnPreview->click();
    w->btnPreview->click();
    QVERIFY(w->btnSave->isEnabled());  // a modified project keeps its save button
  }
};

QTEST_MAIN(PreviewTest)
#include "PreviewTest.moc"
