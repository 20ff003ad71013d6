#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QRadioButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QPointer>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <random>

#include "Waits.h"
#include "ScriptedInteraction.h"
#include "UiFixtures.h"
#include "editor/workarea/ui/SpotMarks.h"
#include "editor/workarea/ui/WorkAreaWidgets.h"
#include "editor/workarea/ui/ufrmBackdrop.h"
#include "editor/workarea/ui/ufrmHotspots.h"
#include "editor/workarea/ui/ufrmMaskCheck.h"

using namespace kav;
using namespace kav::test;

class WorkAreaTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  std::unique_ptr<TfrmMain> Window() { return ShownWindowWithPhotos(dir_.path(), {"a.png", "b.png"}); }

 private slots:
  // Qt Test runs this once before the tests, so the settings folder is redirected before a window
  // exists.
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

  // Hotspots: added in their dialog on the active photo, in the middle of the
  // box; a link a page must not open holds OK and says why. On the work area
  // the mark sits on its place and, dragged on another photo, makes that photo
  // a key where it is dropped. Each is one step to take back.
  void hotspotsArePlacedInTheirDialogAndDraggedOnTheWorkArea() {
    TScriptedUser user;
    auto w = Window();
    QVERIFY(w);
    bool refused = false;
    user->dialogScript = [&](QDialog& d) {
      auto* dialog = qobject_cast<TfrmHotspots*>(&d);
      if (!dialog) return false;
      dialog->btnAdd->click();
      dialog->edtLabel->setText(QStringLiteral("取っ手"));
      QTest::keyClicks(dialog->edtLink, "javascript:alert(1)");
      refused = !dialog->btnOK->isEnabled() && !dialog->lblLinkError->isHidden();
      dialog->edtLink->selectAll();
      QTest::keyClicks(dialog->edtLink, "https://shop.example/a");
      if (dialog->btnOK->isEnabled()) dialog->btnOK->click();
      return true;
    };
    w->WMHotspots->trigger();
    QVERIFY(refused);
    QCOMPARE(w->Project().State().hotspots.size(), size_t{1});
    const THotspot& spot = w->Project().State().hotspots[0];
    QCOMPARE(QString::fromStdString(spot.label), QStringLiteral("取っ手"));
    QCOMPARE(spot.link, std::string("https://shop.example/a"));
    QCOMPARE(spot.keys.size(), size_t{1});
    QCOMPARE(spot.keys[0].photo, std::string("a.png"));
    QCOMPARE(w->WM7->text(), QStringLiteral("元に戻す（ホットスポット）(&Z)"));
    const THotspotKey first = spot.keys[0];

    const auto marks = w->findChildren<TSpotMark*>();
    QCOMPARE(marks.size(), 1);
    const QPointer<TSpotMark> mark = marks[0];
    KAV_TRY_VERIFY(mark->isVisible());
    QVERIFY(mark->IsKey());
    const double scale = w->WorkArea().DisplayScale();
    const QPoint centre = mark->geometry().center() + QPoint(1, 1);  // the centre of an even-sized mark
    const QPoint picture = w->pboxDrag->mapTo(mark->parentWidget(), QPoint(0, 0));
    QVERIFY(std::abs(centre.x() - (picture.x() + first.x * scale)) <= 1);
    QVERIFY(std::abs(centre.y() - (picture.y() + first.y * scale)) <= 1);

    // On the second photo the one key holds; dropped elsewhere, it is that photo's own.
    w->Project().Layers().SetActiveIndex(1);
    QVERIFY(mark->isVisible());
    QVERIFY(!mark->IsKey());
    QTest::mousePress(mark, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(mark, Qt::LeftButton, {}, QPoint(40, 30));
    const THotspotKey* second = w->Project().State().hotspots[0].KeyOn("b.png");
    QVERIFY(second);
    QVERIFY(std::abs(second->x - (first.x + 30 / scale)) <= 1.5 / scale);
    QVERIFY(std::abs(second->y - (first.y + 20 / scale)) <= 1.5 / scale);
    QVERIFY(mark->IsKey());
    w->WM7Click();
    QVERIFY(!w->Project().State().hotspots[0].KeyOn("b.png"));
    w->WM7Click();
    QVERIFY(w->Project().State().hotspots.empty());
    KAV_TRY_VERIFY(mark.isNull() || mark->isHidden());
  }

  // The backdrop: chosen in its dialog (a colour that is not one holds OK and
  // says why), one step to take back; the work area shows the frame as it will
  // come out, and as shot again when the view is off.
  void theBackdropIsChosenAndSeenOnTheWorkArea() {
    TScriptedUser user;
    QImage shot(600, 400, QImage::Format_RGB888);
    shot.fill(QColor(222, 220, 216));
    QPainter(&shot).fillRect(250, 120, 100, 180, QColor(40, 60, 140));
    const QString file = dir_.path() + "/product.png";
    QVERIFY(shot.save(file));
    TfrmMain w(QuietOptions());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(ImportAndWait(w, {file}));
    bool refused = false;
    user->dialogScript = [&](QDialog& d) {
      auto* dialog = qobject_cast<TfrmBackdrop*>(&d);
      if (!dialog) return false;
      dialog->rdoColour->setChecked(true);
      dialog->edtColour->setText("#2040");
      refused = !dialog->btnOK->isEnabled() && !dialog->lblColourError->isHidden();
      dialog->edtColour->setText("#204080");
      dialog->btnOK->click();
      return true;
    };
    w.WMBackdrop->trigger();
    QVERIFY(refused);
    QCOMPARE(QString::fromStdString(BackdropModeText(w.Project().State().backdrop)), QStringLiteral("#204080"));
    QCOMPARE(w.WM7->text(), QStringLiteral("元に戻す（背景）(&Z)"));

    // Inside the box, away from the product: the new colour in the view, the shot without it.
    const double scale = w.WorkArea().DisplayScale();
    const QPoint backdrop(static_cast<int>(100 * scale), static_cast<int>(200 * scale));
    auto seen = [&] { return w.pboxMain->grab().toImage().pixelColor(backdrop); };
    QCOMPARE(seen(), QColor(222, 220, 216));
    w.WMBackdropView->trigger();
    KAV_TRY_COMPARE(seen(), QColor(0x20, 0x40, 0x80));
    // The mask's edge on demand: drawn along the product's outline, gone again when asked.
    auto edgeSeen = [&] {
      const QImage shown = w.pboxMain->grab().toImage();
      const int x = static_cast<int>(250 * scale), y = static_cast<int>(200 * scale);
      // Magenta, blended by the view's scaling with the product's blue or the backdrop's.
      for (int dx = -3; dx <= 3; ++dx) {
        const QColor c = shown.pixelColor(x + dx, y);
        if (c.red() - c.green() > 60 && c.blue() - c.green() > 60) return true;
      }
      return false;
    };
    QVERIFY(!edgeSeen());
    w.WMMaskEdge->trigger();
    KAV_TRY_VERIFY(edgeSeen());
    w.WMMaskEdge->trigger();
    KAV_TRY_VERIFY(!edgeSeen());
    w.WMBackdropView->trigger();
    KAV_TRY_COMPARE(seen(), QColor(222, 220, 216));
    w.WM7Click();
    QCOMPARE(w.Project().State().backdrop, TBackdropSetting{});

    // Transparent: the view shows the chequers an image editor shows.
    user->dialogScript = [&](QDialog& d) {
      auto* dialog = qobject_cast<TfrmBackdrop*>(&d);
      if (!dialog) return false;
      dialog->rdoTransparent->setChecked(true);
      dialog->btnOK->click();
      return true;
    };
    w.WMBackdrop->trigger();
    QCOMPARE(QString::fromStdString(BackdropModeText(w.Project().State().backdrop)), QStringLiteral("transparent"));
    w.WMBackdropView->trigger();
    KAV_TRY_VERIFY(seen() == QColor(255, 255, 255) || seen() == QColor(204, 204, 204));
    w.WMBackdropView->trigger();

    // A photo of the empty backdrop, chosen in the dialog: kept in the project, keyed against in the view; 外す forgets it.
    QImage empty(600, 400, QImage::Format_RGB888);
    empty.fill(QColor(222, 220, 216));
    const QString emptyFile = dir_.path() + "/空の背景 $(x).png";
    QVERIFY(empty.save(emptyFile));
    user->fileAnswers = {emptyFile};
    bool offered = false;
    user->dialogScript = [&](QDialog& d) {
      auto* dialog = qobject_cast<TfrmBackdrop*>(&d);
      if (!dialog) return false;
      dialog->rdoWhite->setChecked(true);
      offered = dialog->btnReference->isEnabled() && !dialog->btnNoReference->isEnabled();
      dialog->btnReference->click();
      dialog->btnOK->click();
      return true;
    };
    w.WMBackdrop->trigger();
    QVERIFY(offered);
    QCOMPARE(QString::fromStdString(w.Project().State().backdrop.reference), emptyFile);
    w.WMBackdropView->trigger();
    KAV_TRY_COMPARE(seen(), QColor(255, 255, 255));
    w.WMBackdropView->trigger();
    QString shown;
    user->dialogScript = [&](QDialog& d) {
      auto* dialog = qobject_cast<TfrmBackdrop*>(&d);
      if (!dialog) return false;
      shown = dialog->edtReference->text();
      dialog->btnNoReference->click();
      dialog->btnOK->click();
      return true;
    };
    w.WMBackdrop->trigger();
    QCOMPARE(shown, emptyFile);
    QVERIFY(w.Project().State().backdrop.reference.empty());
  }

  // The masks checked before export: every photo keyed with progress, the one
  // with no product in front of the backdrop listed in plain words; picked, it
  // becomes the active photo shown as its frame will come out.
  void theMaskCheckNamesDoubtfulPhotosAndShowsThePickedOne() {
    TScriptedUser user;
    QStringList files;
    for (int i = 0; i < 8; ++i) {
      QImage shot(600, 400, QImage::Format_RGB888);
      shot.fill(QColor(222, 220, 216));
      if (i != 5) QPainter(&shot).fillRect(250 + 4 * i, 120, 100, 180, QColor(40, 60, 140));
      files << dir_.path() + QStringLiteral("/shot%1.png").arg(i);
      QVERIFY(shot.save(files.back()));
    }
    TfrmMain w(QuietOptions());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(ImportAndWait(w, files));
    QStringList listed;
    int progress = 0;
    user->dialogScript = [&](QDialog& d) {
      auto* dialog = qobject_cast<TfrmMaskCheck*>(&d);
      if (!dialog) return false;
      QSignalSpy finished(dialog, &TfrmMaskCheck::checkFinished);
      if (!finished.wait(kav::test::kEventCapMs)) return false;
      progress = dialog->pbCheck->value();
      for (int i = 0; i < dialog->lstDoubtful->count(); ++i) listed << dialog->lstDoubtful->item(i)->text();
      if (dialog->lstDoubtful->count() == 0) return false;
      dialog->lstDoubtful->setCurrentRow(0);
      dialog->btnShow->click();
      return true;
    };
    w.WMMaskCheck->trigger();
    QCOMPARE(progress, 8);
    QCOMPARE(listed.size(), 1);
    QVERIFY2(listed[0].startsWith(QStringLiteral("shot5.png: 背景から商品を見分けられません")), qPrintable(listed[0]));
    QCOMPARE(QString::fromStdString(w.Project().Layers().ActiveItem()->FileName()), files[5]);
    QVERIFY(w.WMBackdropView->isChecked());
  }

  // With even light asked for on photos blown white about a product that
  // changes all over, the check says the light cannot be evened; where a plain
  // backdrop tells it, it says nothing of the light.
  void theMaskCheckSaysWhenNothingTellsTheLight() {
    TScriptedUser user;
    QStringList blown, plain;
    std::mt19937 random(6);
    std::uniform_int_distribution<int> paint(30, 200);
    for (int i = 0; i < 6; ++i) {
      QImage white(480, 320, QImage::Format_RGB888), grey(480, 320, QImage::Format_RGB888);
      white.fill(QColor(255, 255, 255));
      grey.fill(QColor(190 + 10 * (i % 2), 190 + 10 * (i % 2), 188 + 10 * (i % 2)));
      for (int y = 100; y < 220; ++y)
        for (int x = 180; x < 300; ++x) white.setPixelColor(x, y, QColor(paint(random), paint(random), paint(random)));
      QPainter(&grey).fillRect(180, 100, 120, 120, QColor(40, 60, 140));
      blown << dir_.path() + QStringLiteral("/blown%1.png").arg(i);
      plain << dir_.path() + QStringLiteral("/plain%1.png").arg(i);
      QVERIFY(white.save(blown.back()) && grey.save(plain.back()));
    }
    for (const auto& [files, untold] : {std::pair{blown, true}, std::pair{plain, false}}) {
      TfrmMain w(QuietOptions());
      w.show();
      QVERIFY(QTest::qWaitForWindowExposed(&w));
      QVERIFY(ImportAndWait(w, files));
      TBackdropSetting setting = w.Project().State().backdrop;
      setting.mode = TBackdropSetting::Mode::Colour;  // white, as made
      setting.evenLight = true;
      w.Project().SetBackdrop(setting);
      QString summary;
      bool said = !untold;
      user->dialogScript = [&](QDialog& d) {
        auto* dialog = qobject_cast<TfrmMaskCheck*>(&d);
        if (!dialog) return false;
        QSignalSpy finished(dialog, &TfrmMaskCheck::checkFinished);
        if (!finished.wait(kav::test::kEventCapMs)) return false;
        summary = dialog->lblSummary->text();
        said = !dialog->Light().anything;
        return false;
      };
      w.WMMaskCheck->trigger();
      QCOMPARE(said, untold);
      QCOMPARE(summary.contains(QStringLiteral("明るさと色味は")), untold);
    }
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
