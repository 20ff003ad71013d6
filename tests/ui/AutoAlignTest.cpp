// The automatic alignment dialog in the window: the live preview, Apply as one
// step of the history, Cancel leaving everything as it was; the black-free box.
#include <cmath>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "Waits.h"
#include "ScriptedInteraction.h"
#include "UiFixtures.h"
#include "editor/items/ui/uflmLayerItem.h"
#include "editor/items/ui/uflmLayerList.h"
#include "common/ImageKit7.h"
#include "editor/workarea/CropCoverage.h"
#include "editor/workarea/ui/AlignCommands.h"
#include "editor/workarea/ui/ufrmAutoAlign.h"
#include "support/TurntableScene.h"

using namespace kav;
using namespace kav::test;

class AutoAlignTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  // Filled once by initTestCase, in layer order, and only read afterwards.
  QStringList photos_;

  std::vector<TPoint> Offsets(TfrmMain& w) {
    std::vector<TPoint> offsets;
    for (int i = 0; i < w.Project().Layers().Count(); ++i) offsets.push_back(w.Project().Layers().GetItem(i)->Offset());
    return offsets;
  }

  // Gives null when the window does not appear in time or the import fails, so callers check it
  // before use.
  std::unique_ptr<TfrmMain> Window() {
    auto w = std::make_unique<TfrmMain>(QuietOptions());
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get(), kav::test::kEventCapMs) || !ImportAndWait(*w, photos_)) return nullptr;
    return w;
  }

 private slots:
  // Qt Test runs this once before the tests. If it fails, they are not run.
  void initTestCase() {
    QVERIFY(IsolateUserFolder());
    // A wobbling turn of eight photos with an object that orbits the axis.
    const auto poses = scene::PlantedTurn(8, 200, 230, 8.0, 6.0, 3.0, 5);
    for (int i = 0; i < 8; ++i) {
      const QString path = dir_.filePath(QStringLiteral("view %1.jpg").arg(i));
      QVERIFY(IKJpegFileSave(path.toStdString(),
                             IKDibFromBitmap(scene::Render({.width = 400, .height = 300, .grain = 3.0}, poses[size_t(i)], i)),
                             92));
      photos_ << path;
    }
  }

  void applyIsOneStepAndUndoRestoresEveryOffset() {
    TScriptedUser user;
    auto w = Window();
    QVERIFY(w);
    const std::vector<TPoint> before = Offsets(*w);
    std::vector<TPoint> previewed, planned;
    bool shownMost = false;
    const int reference = w->Project().Layers().ActiveItem()->Index();
    user->dialogScript = [&](QDialog& d) {
      auto& dialog = dynamic_cast<TfrmAutoAlign&>(d);
      QSignalSpy finished(&dialog, &TfrmAutoAlign::runFinished);
      if (!finished.wait(kav::test::kEventCapMs) || !dialog.Result().Ok()) return false;
      previewed = Offsets(*w);  // the work area shows the result while the dialog is open
      for (const TPhotoMeasure& m : dialog.Result().photos) planned.push_back(m.after);
      // On the photo that moves most, against the reference, not on the reference that never moves.
      int most = 0;
      for (size_t i = 0; i < planned.size(); ++i)
        if (std::hypot(planned[i].x - before[i].x, planned[i].y - before[i].y) >
            std::hypot(planned[size_t(most)].x - before[size_t(most)].x, planned[size_t(most)].y - before[size_t(most)].y))
          most = int(i);
      shownMost = w->Project().Layers().ActiveItem()->Index() == most &&
                  w->Project().Layers().CompareView() == TCompareView::Difference;
      dialog.accept();
      return true;
    };
    w->btnAutoAlignClick();
    QCOMPARE(user->dialogs, QStringList{"frmAutoAlign"});
    QVERIFY(!planned.empty());
    QCOMPARE(previewed, planned);
    QVERIFY(shownMost);
    QCOMPARE(w->Project().Layers().ActiveItem()->Index(), reference);  // given back on closing
    QCOMPARE(w->Project().Layers().CompareView(), TCompareView::None);
    QCOMPARE(Offsets(*w), planned);
    QVERIFY(planned != before);
    QVERIFY(!w->Project().IsSaved());
    QVERIFY(w->WM7->isEnabled());
    w->WM7Click();
    QCOMPARE(Offsets(*w), before);
    QVERIFY(!w->WM7->isEnabled());  // the whole alignment was one step
    w->WMRedoClick();
    QCOMPARE(Offsets(*w), planned);

    // The box that keeps black out of every frame, as one more step.
    const auto box = CoverageCorners(PhotoRects(w->Project().Layers()), w->Project().Layers().WorkSize());
    QVERIFY(box);
    w->WMFitBoxClick();
    QCOMPARE(w->Project().Corners(), *box);
    QVERIFY(PhotosWithEdges(PhotoRects(w->Project().Layers()), w->Project().Layers().WorkSize(), w->Project().Corners()).empty());
    w->WM7Click();
    QCOMPARE(Offsets(*w), planned);
  }

  // The turntable still by default, the object's axis when asked; the summary
  // says in plain words whether the result is sure.
  void holdChoosesWhatStaysStillAndTheVerdictIsShown() {
    TScriptedUser user;
    auto w = Window();
    QVERIFY(w);
    std::vector<TPoint> turntable, object;
    bool verdictShown = false;
    user->dialogScript = [&](QDialog& d) {
      auto& dialog = dynamic_cast<TfrmAutoAlign&>(d);
      QSignalSpy finished(&dialog, &TfrmAutoAlign::runFinished);
      if (!finished.wait(kav::test::kEventCapMs) || !dialog.Result().Ok()) return false;
      for (const TPhotoMeasure& m : dialog.Result().photos) turntable.push_back(m.after);
      const QString summary = dialog.findChild<QLabel*>("lblSummary")->text();
      verdictShown = summary.contains(dialog.Result().Doubtful() ? QStringLiteral("確かではありません") : QStringLiteral("結果は確かです"));
      dialog.findChild<QComboBox*>("cmbHold")->setCurrentIndex(1);
      if (!finished.wait(kav::test::kEventCapMs) || !dialog.Result().Ok()) return false;
      for (const TPhotoMeasure& m : dialog.Result().photos) object.push_back(m.after);
      dialog.reject();
      return true;
    };
    w->btnAutoAlignClick();
    QVERIFY(verdictShown);
    QCOMPARE(turntable.size(), size_t(8));
    QCOMPARE(object.size(), size_t(8));
    QVERIFY(turntable != object);  // an orbit of 8 px is kept by one and taken out by the other
  }

  void cancelChangesNothing() {
    TScriptedUser user;
    auto w = Window();
    QVERIFY(w);
    w->Project().SetSaved(true);
    const std::vector<TPoint> before = Offsets(*w);
    bool moved = false;
    user->dialogScript = [&](QDialog& d) {
      auto& dialog = dynamic_cast<TfrmAutoAlign&>(d);
      QSignalSpy finished(&dialog, &TfrmAutoAlign::runFinished);
      if (!finished.wait(kav::test::kEventCapMs)) return false;
      moved = Offsets(*w) != before;
      dialog.reject();
      return false;
    };
    w->btnAutoAlignClick();
    QVERIFY(moved);
    QCOMPARE(Offsets(*w), before);
    QVERIFY(w->Project().IsSaved());
    QVERIFY(!w->WM7->isEnabled());
  }

  void exportAsksWhenTheBoxWouldShowBlack() {
    TScriptedUser user;
    auto w = Window();
    QVERIFY(w);
    w->Project().Layers().GetItem(2)->SetOffset({30, 0});  // its left edge now lies inside the box
    w->btnFlashExportClick();
    QCOMPARE(user->messages.size(), size_t(1));
    QVERIFY(user->messages[0].text.contains(QStringLiteral("黒い余白")));
    QVERIFY(user->messages[0].text.contains(QStringLiteral("view 2.jpg")));
    QVERIFY(!user->messages[0].text.contains(QStringLiteral("view 1.jpg")));
    QVERIFY(user->dialogs.isEmpty());  // stopped before the size dialog
    user->answers = {QMessageBox::Ok};
    w->btnFlashExportClick();
    QCOMPARE(user->dialogs.size(), 1);  // going on: the size dialog
    w->WMFitBoxClick();
    user->dialogs.clear();
    const size_t asked = user->messages.size();
    w->btnFlashExportClick();
    QCOMPARE(user->messages.size(), asked);  // nothing to warn of
    QCOMPARE(user->dialogs.size(), 1);
  }

  // 前後の写真だけ重ねる stays on as a mode: the overlay's photos follow the
  // selection, and a tick the user sets in the list ends it.
  void neighboursOnlyFollowsTheSelectionUntilTheUserTicks() {
    TScriptedUser user;
    auto w = Window();
    QVERIFY(w);
    auto ticks = [&] {
      QString t;
      for (int i = 0; i < w->Project().Layers().Count(); ++i) t += w->Project().Layers().GetItem(i)->MonoTarget() ? '1' : '0';
      return t;
    };
    w->Project().Layers().SetActiveIndex(2);
    w->WMNeighbours->trigger();
    QVERIFY(w->WMNeighbours->isChecked());
    QVERIFY(w->btnLayerMono->isChecked());  // the overlay shows, to be seen
    QCOMPARE(ticks(), QStringLiteral("01010000"));
    w->Project().Layers().SetActiveIndex(0);
    QCOMPARE(ticks(), QStringLiteral("01000001"));
    w->flmLayer->Row(5)->OnMonoToggle(*w->flmLayer->Row(5));  // the user's own tick
    QVERIFY(!w->WMNeighbours->isChecked());
    w->Project().Layers().SetActiveIndex(3);
    QCOMPARE(ticks(), QStringLiteral("01000101"));
  }

  void flipKeyShowsTheReferenceWhileHeld() {
    TScriptedUser user;
    auto w = Window();
    QVERIFY(w);
    w->Project().Layers().SetActiveIndex(3);
    w->setFocus();
    QTest::keyPress(w.get(), Qt::Key_F);
    QCOMPARE(w->Project().Layers().CompareView(), TCompareView::Reference);
    KAV_TRY_COMPARE(w->Project().Layers().CompareView(), TCompareView::None);  // the next turn of the flip
    QTest::keyRelease(w.get(), Qt::Key_F);
    QCOMPARE(w->Project().Layers().CompareView(), TCompareView::None);
    QVERIFY(!w->WMFlip->isChecked());
    w->WMDifference->trigger();
    QCOMPARE(w->Project().Layers().CompareView(), TCompareView::Difference);
    w->WMSeam->trigger();
    QCOMPARE(w->Project().Layers().CompareView(), TCompareView::Seam);
    QVERIFY(!w->WMDifference->isChecked());
  }
};

QTEST_MAIN(AutoAlignTest)
#include "AutoAlignTest.moc"
