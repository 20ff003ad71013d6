/*
 * Drives the guide lines and the draggable box of the work area with simulated mouse events, then
 * checks the controls on screen against the project behind them. Each test opens its own window
 * with one photo and reaches the controls through a TWorkAreaProbe. Guide data runs both ways:
 * adding to the project's guide list creates the controls, and dragging a control writes a new
 * scale into the list. A guide's place in the panel is the painted size times its scale, plus 28.
 */
#include <QAction>
#include <QTest>
#include <QToolButton>

#include "Waits.h"
#include "ScriptedInteraction.h"
#include "UiFixtures.h"
#include "editor/workarea/ui/WorkAreaWidgets.h"
#include "editor/workarea/ui/BandControls.h"
#include "editor/workarea/ui/GuideShape.h"

using namespace kav;
using namespace kav::test;

class GuidesBandTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  // Makes a new window per call in a folder shared by the tests. Callers declare user before the
  // window, so it is destroyed after it.
  std::unique_ptr<TfrmMain> Window() { return ShownWindowWithPhotos(dir_.path(), {"a.png"}); }

 private slots:
  void initTestCase() { QVERIFY(IsolateUserFolder()); }

  void guideDraggedOutOfTheRulerStaysAndMarksModified() {
    TScriptedUser user;
    auto w = Window();
    QVERIFY(w);
    TWorkAreaProbe area(*w);
    QTest::mousePress(w->shpHoGuide, Qt::LeftButton, {}, QPoint(100, 10));
    QCOMPARE(area.GuideCount(), 1);
    TGuideShape* g = area.Guide(0);
    // Mouse points are local to the ruler, which lies 3 down in the panel: a press at 10 creates
    // the guide at 13, and the move to 150 puts it at 153.
    QCOMPARE(g->y(), 3 + 10);
    QTest::mouseMove(w->shpHoGuide, QPoint(100, 150));  // the ruler keeps the pointer while the button is held
    QCOMPARE(g->y(), 153);
    QTest::mouseRelease(w->shpHoGuide, Qt::LeftButton, {}, QPoint(100, 150));
    QCOMPARE(area.GuideCount(), 1);
    QCOMPARE(g->x(), 25);
    QCOMPARE(g->width(), w->pnlMain->width() - 25 - 5);
    QVERIFY(!w->Project().IsSaved());

    // A guide moved with its own pointer events, then dropped on the ruler.
    QTest::mousePress(g, Qt::LeftButton, {}, QPoint(10, 0));
    // This point is local to the guide, now at 153, so the drag aims at 153 - 200 = -47 and is
    // held at 1.
    QTest::mouseMove(g, QPoint(10, -200));
    QCOMPARE(g->y(), 1);  // never beyond the panel
    QTest::mouseRelease(g, Qt::LeftButton, {}, QPoint(10, -200));
    QCOMPARE(area.GuideCount(), 0);
  }

  void guideReleasedOverTheRulerIsRemovedButStillCountsAsAChange() {
    TScriptedUser user;
    auto w = Window();
    QVERIFY(w);
    TWorkAreaProbe area(*w);
    QTest::mousePress(w->shpVerGuide, Qt::LeftButton, {}, QPoint(10, 100));
    QCOMPARE(area.Guide(0)->x(), 2 + 10);
    QTest::mouseRelease(w->shpVerGuide, Qt::LeftButton, {}, QPoint(10, 100));
    QCOMPARE(area.GuideCount(), 0);
    QVERIFY(!w->Project().IsSaved());
  }

  void removingTheFirstOfThreeMovesTheLastIntoItsSlot() {
    TScriptedUser user;
    auto w = Window();
    QVERIFY(w);
    TWorkAreaProbe area(*w);
    TGuideShape* first = area.Guide(w->Project().Guides().Add(GuideHorizontal, 0.2));
    TGuideShape* second = area.Guide(w->Project().Guides().Add(GuideVertical, 0.5));
    TGuideShape* third = area.Guide(w->Project().Guides().Add(GuideHorizontal, 0.8));
    QTest::mousePress(first, Qt::LeftButton, {}, QPoint(5, 0));
    QTest::mouseMove(first, QPoint(5, 20 - first->y()));
    // The guide stands at 20 by now, so this works out as 20 - 20 = 0: local points shift with the
    // control, and the release lands where the move did.
    QTest::mouseRelease(first, Qt::LeftButton, {}, QPoint(5, 20 - first->y()));
    QCOMPARE(area.GuideCount(), 2);
    // Removal fills the gap with the last entry instead of shifting the rest: third goes from 2 to
    // 0, second stays at 1. An index kept across a removal can be stale.
    QCOMPARE(area.Guide(0), third);
    QCOMPARE(area.Guide(1), second);
    QCOMPARE(third->Index(), 0);
  }

  void lockedGuidesAndRulersDoNothing() {
    TScriptedUser user;
    auto w = Window();
    QVERIFY(w);
    TWorkAreaProbe area(*w);
    TGuideShape* g = area.Guide(w->Project().Guides().Add(GuideHorizontal, 0.5));
    const int y = g->y();
    w->WM5Click();
    QVERIFY(w->btnGuideLock->isChecked());
    QTest::mousePress(w->shpHoGuide, Qt::LeftButton, {}, QPoint(100, 10));
    QTest::mouseRelease(w->shpHoGuide, Qt::LeftButton, {}, QPoint(100, 10));
    QCOMPARE(area.GuideCount(), 1);
    QTest::mousePress(g, Qt::LeftButton, {}, QPoint(5, 0));
    // Unlocked, this drag would bring the guide to 10, over the ruler, where a drop removes it.
    // The unchanged y and count show that the lock stops both.
    QTest::mouseMove(g, QPoint(5, -y + 10));
    QTest::mouseRelease(g, Qt::LeftButton, {}, QPoint(5, -y + 10));
    QCOMPARE(g->y(), y);
    QCOMPARE(area.GuideCount(), 1);
    QVERIFY(w->Project().IsSaved());
  }

  void deleteAllAsksOnlyWhenThereAreGuides() {
    TScriptedUser user;
    auto w = Window();
    QVERIFY(w);
    TWorkAreaProbe area(*w);
    w->WM6Click();
    QVERIFY(user->messages.empty());
    area.Guide(w->Project().Guides().Add(GuideVertical, 0.3));
    area.Guide(w->Project().Guides().Add(GuideVertical, 0.6));
    user->answers = {QMessageBox::Cancel, QMessageBox::Ok};
    w->WM6Click();
    QCOMPARE(area.GuideCount(), 2);
    w->WM6Click();
    QCOMPARE(area.GuideCount(), 0);
    QCOMPARE(user->messages[0].text, QStringLiteral("全てのガイドラインを削除します。復旧はできません。よろしいですか？"));
    // Unlike a drag, deleting the guides leaves the project marked as saved.
    QVERIFY(w->Project().IsSaved());
  }

  void guidesFollowThePaintedAreaWhenItChanges() {
    TScriptedUser user;
    auto w = Window();
    QVERIFY(w);
    TWorkAreaProbe area(*w);
    TGuideShape* g = area.PullGuide(GuideHorizontal, 164);
    const double scale = g->GetScale();
    w->resize(w->width() + 200, w->height() + 200);
    // The resize reaches the painted area later, so wait for it to grow before reading positions.
    // The scale stays while y is worked out again: a painted height of 400 and a scale of 0.5
    // would give 200 + 28 = 228.
    KAV_TRY_VERIFY(w->WorkArea().PaintedHeight() > 273);
    QCOMPARE(g->GetScale(), scale);
    QCOMPARE(g->y(), static_cast<int>(std::nearbyint(w->WorkArea().PaintedHeight() * scale)) + 28);
  }

  void cornerDragFollowsOnTheTimerAndReleaseMarksModified() {
    TScriptedUser user;
    auto w = Window();
    QVERIFY(w);
    TWorkAreaProbe area(*w);
    KAV_TRY_VERIFY(w->WorkArea().PaintedWidth() > 0);
    TBandCorner* c0 = area.Corner(0);
    QVERIFY(c0->isVisible());
    const TPixelRect before = area.Box();
    QCOMPARE(c0->GetCentre(), (TPoint{before.left, before.top}));

    QTest::mousePress(c0, Qt::LeftButton, {}, QPoint(4, 4));
    QTest::mouseRelease(c0, Qt::LeftButton, {}, QPoint(4, 4));
    QVERIFY(!w->Project().IsSaved());  // a release without a move still counts
    QCOMPARE(area.Box(), before);

    QTest::mousePress(c0, Qt::LeftButton, {}, QPoint(4, 4));
    QTest::mouseMove(c0, QPoint(24, 14));
    // The box follows on the drag timer, not inside the move event, so the left edge needs a wait.
    // From (4, 4) to (24, 14) is a step of 20 and 10, which moves left and top but not right.
    KAV_TRY_COMPARE(area.Box().left, before.left + 20);
    QTest::mouseRelease(c0, Qt::LeftButton, {}, QPoint(24, 14));
    QCOMPARE(area.Box().top, before.top + 10);
    QCOMPARE(area.Box().right, before.right);

    w->WM3Click();  // locked: presses do nothing, the box stays
    QTest::mousePress(c0, Qt::LeftButton, {}, QPoint(4, 4));
    QVERIFY(!c0->Dragging());
    QTest::mouseMove(c0, QPoint(54, 54));
    c0->timTick();  // what the drag timer would do: nothing while locked
    QTest::mouseRelease(c0, Qt::LeftButton, {}, QPoint(54, 54));
    QCOMPARE(area.Box().left, before.left + 20);
    QVERIFY(c0->isVisible());
  }

  void moveHandleMovesTheWholeBoxInsideTheArea() {
    TScriptedUser user;
    auto w = Window();
    QVERIFY(w);
    TWorkAreaProbe area(*w);
    KAV_TRY_VERIFY(w->WorkArea().PaintedWidth() > 0);
    TBandCorner* handle = area.MoveHandle();
    const TPixelRect before = area.Box();
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(5, 5));
    // Aims far past the left side, so the box has to stop at 28 + 5 = 33. The width check below
    // shows that it is shifted whole, not squeezed against the edge.
    QTest::mouseMove(handle, QPoint(-400, 5));
    KAV_TRY_COMPARE(area.Box().left, 28 + 5);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(-400, 5));
    QCOMPARE(area.Box().right - area.Box().left, before.right - before.left);
    QVERIFY(!w->Project().IsSaved());
  }

  void showButtonsAndEmptyProjectHideTheBoxAndGuides() {
    TScriptedUser user;
    auto w = Window();
    QVERIFY(w);
    TWorkAreaProbe area(*w);
    TGuideShape* g = area.Guide(w->Project().Guides().Add(GuideVertical, 0.5));
    w->WM2Click();
    QVERIFY(!area.Corner(0)->isVisible());
    w->WM4Click();
    QVERIFY(!g->isVisible());
    w->WM2Click();
    w->WM4Click();
    QVERIFY(area.Corner(0)->isVisible() && g->isVisible());
    w->Project().Layers().Clear();
    QVERIFY(!area.Corner(0)->isVisible());
    QVERIFY(!g->isVisible());
  }

  void guideControlsFollowTheProjectsGuideList() {
    TScriptedUser user;
    auto w = Window();
    QVERIFY(w);
    TWorkAreaProbe area(*w);
    KAV_TRY_VERIFY(w->WorkArea().PaintedHeight() > 0);
    TGuideList& list = w->Project().Guides();
    list.Add(GuideHorizontal, 0.5);
    list.Add(GuideVertical, 0.25);
    QCOMPARE(area.GuideCount(), 2);
    QCOMPARE(area.Guide(0)->y(),
             static_cast<int>(std::nearbyint(w->WorkArea().PaintedHeight() * 0.5)) + 28);
    QCOMPARE(area.Guide(1)->x(),
             static_cast<int>(std::nearbyint(w->WorkArea().PaintedWidth() * 0.25)) + 28);

    // A drag writes the new place into the list.
    TGuideShape* g = area.Guide(0);
    QTest::mousePress(g, Qt::LeftButton, {}, QPoint(5, 0));
    QTest::mouseMove(g, QPoint(5, 30));
    QTest::mouseRelease(g, Qt::LeftButton, {}, QPoint(5, 30));
    // The expected scale comes from where the guide ended, undoing the placing formula: at a
    // painted height of 400, a guide at 258 gives (258 - 28) / 400 = 0.575.
    QCOMPARE(list.At(0).scale, static_cast<double>(g->y() - 28) / w->WorkArea().PaintedHeight());

    w->Project().Reset();
    QCOMPARE(area.GuideCount(), 0);
  }
};

QTEST_MAIN(GuidesBandTest)
#include "GuidesBandTest.moc"
