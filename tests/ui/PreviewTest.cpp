#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QScrollArea>
#include <QSlider>
#include <QStatusBar>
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

namespace {

// The preview's controller with the work area it plays in, on widgets of their
// own: what the preview does, without the window around it.
struct TPreviewRig {
  QTemporaryDir folder;
  QWidget window;
  TAnchorPanel* panel = new TAnchorPanel("pnlMain", QSize(437, 325), &window);
  TPaintBox* picture = new TPaintBox("pboxMain", panel);
  TShape* horizontal = new TShape("shpHoGuide", Qt::gray, Qt::gray, panel);
  TShape* vertical = new TShape("shpVerGuide", Qt::gray, Qt::gray, panel);
  QTimer dragTimer;
  QAction undo{nullptr}, redo{nullptr};
  QStatusBar* status = new QStatusBar(&window);
  TflmLayerList* list = new TflmLayerList(&window);
  QWidget* allVisible = new QWidget(&window);
  QWidget* allUnVisible = new QWidget(&window);
  QWidget* save = new QWidget(&window);
  QComboBox* rate = new QComboBox(&window);
  TProject project;
  std::unique_ptr<TWorkAreaController> area;
  std::unique_ptr<TDataPreview> preview;

  explicit TPreviewRig(int photos) {
    for (int fps : {1, 3, 5, 8, 10, 12, 15, 18, 20, 24, 30}) rate->addItem(QString::number(fps));
    picture->setGeometry(28, 28, 409, 297);
    area = std::make_unique<TWorkAreaController>(
        &window, TWorkAreaView{panel, picture, horizontal, vertical, &dragTimer, &undo, &redo, status}, project);
    list->SetCollection(&project.Layers());
    preview = std::make_unique<TDataPreview>(&window, TPreviewView{list, picture, allVisible, allUnVisible, save, rate},
                                             project, *area);
    // Photos of their own colours: each frame tells which photo it shows.
    for (int i = 0; i < photos; ++i) {
      const uint8_t grey = static_cast<uint8_t>(60 + 60 * i);
      const QString name = QStringLiteral("p%1.png").arg(i);
      QFile file(folder.path() + "/" + name);  // only a photo whose file is there can be the active one
      file.open(QIODevice::WriteOnly);
      project.Layers().Add(name.toStdString(), file.fileName().toStdString(),
                           TDecodedPhoto{Bitmap24(60, 40, grey), Bitmap24(60, 40, static_cast<uint8_t>(255 - grey))});
    }
    project.Layers().SetActiveIndex(0);
  }
  ~TPreviewRig() {
    preview.reset();
    list->SetCollection(nullptr);
    area.reset();
  }
  int Active() const { return project.Layers().ActiveItem()->Index(); }
  // The work bitmap holds the active photo alone, as its frame will be.
  bool ShowsThePhotoAlone() const {
    Bitmap24 alone(area->WorkBitmap.Width(), area->WorkBitmap.Height());
    alone.FillWhite();
    project.Layers().ActiveItem()->DrawTo(alone);
    return area->WorkBitmap == alone;
  }
};

}  // namespace

class PreviewTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  // Three photos give the item indexes 0 to 2. The callers check the pointer before use.
  std::unique_ptr<TfrmMain> Window() { return ShownWindowWithPhotos(dir_.path(), {"a.png", "b.png", "c.png"}); }

  static int ActiveIndex(TfrmMain& w) { return w.Project().Layers().ActiveItem()->Index(); }

 private slots:
  void initTestCase() { QVERIFY(IsolateUserFolder()); }

  void framesPerSecondGiveTheirIntervals() {
    const QMap<int, int> expected{{1, 1000}, {3, 333}, {5, 200}, {8, 125}, {10, 100}, {12, 83},
                                  {15, 67},  {18, 56}, {20, 50}, {24, 42}, {30, 33}};
    TScriptedUser user;
    TfrmMain w(QuietOptions());
    QCOMPARE(w.cmbFrameRate->count(), expected.size());
    TPreviewRig rig(1);
    for (int i = 0; i < rig.rate->count(); ++i) {
      rig.rate->setCurrentIndex(i);
      QCOMPARE(w.cmbFrameRate->itemText(i), rig.rate->itemText(i));  // the window lists the same rates
      rig.preview->RateChanged();
      QCOMPARE(rig.preview->Interval(), expected.value(rig.rate->currentText().toInt()));
    }
    rig.preview->SetInterval(9);  // too short: ignored
    QCOMPARE(rig.preview->Interval(), 33);
  }

  // With the overlay on, the spin shows each photo as its frame will be: the
  // photo alone, not the tinted overlay.
  void playsThePhotosAsTheExportMakesThem() {
    TScriptedUser user;
    TPreviewRig rig(3);
    TLayerManagement& layers = rig.project.Layers();
    layers.SetMonoMode(1);
    layers.SetAllMonoTarget(true);
    for (TCompareView view : {TCompareView::None, TCompareView::Difference}) {
      layers.SetCompareView(view);
      rig.area->RenderAndRepaint();
      rig.preview->PlayChanged(true);
      QVERIFY(rig.preview->Playing());
      for (int i = 0; i < 3; ++i) {
        rig.preview->Tick();
        QVERIFY2(rig.ShowsThePhotoAlone(), qPrintable(QString::number(i)));
      }
      rig.preview->PlayChanged(false);
      QVERIFY(!rig.preview->Playing());
      QVERIFY(!rig.ShowsThePhotoAlone());  // stopped, the work area shows the overlay again
    }
  }

  void playsFromTheActiveItemAndLoops() {
    TScriptedUser user;
    TPreviewRig rig(3);
    rig.project.Layers().SetActiveIndex(1);
    rig.preview->PlayChanged(true);
    QVERIFY(rig.preview->Playing());
    QVERIFY(rig.list->scrLayerList->isHidden());
    QList<int> shown;
    for (int i = 0; i < 4; ++i) {
      rig.preview->Tick();
      shown << rig.Active();
    }
    QCOMPARE(shown, (QList<int>{1, 2, 0, 1}));
    rig.preview->Tick();
    rig.preview->PlayChanged(false);
    {
      // With rows it goes round the active photo's row.
      TPreviewRig rows(6);
      rows.project.SetRowCount(2);
      rows.project.Layers().SetActiveIndex(4);
      rows.preview->PlayChanged(true);
      QList<int> turn;
      for (int i = 0; i < 4; ++i) {
        rows.preview->Tick();
        turn << rows.Active();
      }
      QCOMPARE(turn, (QList<int>{4, 5, 3, 4}));
      rows.preview->PlayChanged(false);
    }
    QVERIFY(!rig.preview->Playing());
    QCOMPARE(rig.Active(), 2);  // the last shown item stays active
    QVERIFY(!rig.list->scrLayerList->isHidden());
    // The window's command stops it too (Ctrl+A), as the toggle of its button.
    auto w = Window();
    QVERIFY(w);
    w->btnPreview->click();
    w->OM2Click();
    QVERIFY(!w->btnPreview->isChecked());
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
    QVERIFY(!w->btnPreview->isChecked());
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
    QVERIFY(!TWorkAreaProbe(*w).BoxShown());
    QVERIFY(TWorkAreaProbe(*w).ShadowShown());

    // Presses and arrow keys move nothing while it plays.
    const TPoint before = w->Project().Layers().ActiveItem()->Offset();
    QTest::mousePress(w->pboxDrag, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseMove(w->pboxDrag, QPoint(90, 90));
    QTest::mouseRelease(w->pboxDrag, Qt::LeftButton, {}, QPoint(90, 90));
    QVERIFY(!w->FormKeyDown(Qt::Key_Left));
    QCOMPARE(w->Project().Layers().ActiveItem()->Offset(), before);

    w->btnPreview->click();
    QVERIFY(w->btnLayerNew->isEnabled() && w->btnProjectOpen->isEnabled() && w->F1->menuAction()->isEnabled());
    QVERIFY(!w->btnSave->isEnabled());  // it was saved before
    QVERIFY(!w->btnAllVisible->isEnabled() || w->btnAllVisible->isHidden());
    QVERIFY(TWorkAreaProbe(*w).BoxShown());
    QVERIFY(!w->btnGuideShow->isChecked());
    QVERIFY(!TWorkAreaProbe(*w).ShadowShown());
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
