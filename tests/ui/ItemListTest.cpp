/*
 * Checks that the rows of the item list keep up with the project's items, and that commands given
 * through rows and buttons change the items, the selection and the saved flag as expected.
 * AddItems puts items straight into the project without running an import, and the rows appear
 * with no further call. Tests that need visible widgets, scrolling or focus show the window first.
 * Questions to the user are answered from the list in user->answers, in order.
 */
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include "Waits.h"
#include "ScriptedInteraction.h"
#include "UiFixtures.h"
#include "editor/items/ui/uflmLayerItem.h"
#include "editor/items/ui/uflmLayerList.h"

using namespace kav;
using namespace kav::test;

class ItemListTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  // The files are created empty because the pixels come from the two bitmaps passed to Add. A
  // different first gives a later batch new names: 2 items from 10 are i10.png and i11.png.
  void AddItems(TfrmMain& w, int count, int first = 0) {
    for (int i = first; i < first + count; ++i) {
      const QString name = QStringLiteral("i%1.png").arg(i);
      QFile f(dir_.path() + "/" + name);
      f.open(QIODevice::WriteOnly);
      f.close();
      w.Project().Layers().Add(name.toStdString(), (dir_.path() + "/" + name).toStdString(),
                     TDecodedPhoto{Bitmap24(60, 40, 90), Bitmap24(60, 40, 200)});
    }
    // Selects the first item just when nothing is active, so a later batch keeps the current
    // selection.
    if (!w.Project().Layers().ActiveItem()) w.Project().Layers().SetActiveIndex(0);
  }

 private slots:
  void initTestCase() { QVERIFY(IsolateUserFolder()); }

  void rowsFollowTheItemsWithNamesNeverReused() {
    TScriptedUser user;
    TfrmMain w(QuietOptions());
    AddItems(w, 3);
    QCOMPARE(w.flmLayer->RowCount(), 3);
    QCOMPARE(w.flmLayer->Row(2)->objectName(), QStringLiteral("layerAbsolute2"));
    QCOMPARE(w.flmLayer->Row(1)->lblCaption->text(), QStringLiteral("i1.png"));
    QVERIFY(w.flmLayer->Row(0)->RowActive());
    QVERIFY(!w.flmLayer->Row(0)->imgPreview->pixmap().isNull());
    w.Project().Layers().Clear();
    QCOMPARE(w.flmLayer->RowCount(), 0);
    AddItems(w, 2, 10);
    // The number in the object name keeps counting after a clear: three rows used 0 to 2, so the
    // new first row gets 3 although its index is 0.
    QCOMPARE(w.flmLayer->Row(0)->objectName(), QStringLiteral("layerAbsolute3"));
    QCOMPARE(w.flmLayer->Row(1)->objectName(), QStringLiteral("layerAbsolute4"));
  }

  void scrollsTheActiveRowIntoView() {
    TScriptedUser user;
    TfrmMain w(QuietOptions());
    w.show();
    w.flmLayer->scrLayerList->setFixedHeight(300);
    AddItems(w, 10);
    QCOMPARE(w.flmLayer->scrLayerList->verticalScrollBar()->value(), 0);
    w.Project().Layers().SetActiveIndex(7);
    // The exact offset depends on the fixed height of 300 set above; changing that height changes
    // this number too.
    QCOMPARE(w.flmLayer->scrLayerList->verticalScrollBar()->value(), 654);
    w.Project().Layers().SetActiveIndex(0);
    QCOMPARE(w.flmLayer->scrLayerList->verticalScrollBar()->value(), 0);
  }

  void checkBoxTogglesOnlyTheOverlayFlag() {
    TScriptedUser user;
    TfrmMain w(QuietOptions());
    w.show();
    AddItems(w, 3);
    w.LM6Click();  // monochrome mode shows the check boxes
    TflmLayerItem* row = w.flmLayer->Row(2);
    QVERIFY(row->imgCheck->isVisible());
    QTest::mouseClick(row->imgCheck, Qt::LeftButton);
    QVERIFY(!w.Project().Layers().GetItem(2)->MonoTarget());
    QVERIFY(!w.Project().Layers().GetItem(2)->Active());
    QVERIFY(!w.flmLayer->Row(2)->RowChecked());
    // Adding items and clearing the flag both leave the project saved, and the click on the check
    // box does not select its row either.
    QVERIFY(w.Project().IsSaved());
    w.btnAllVisibleClick();
    QVERIFY(w.Project().Layers().GetItem(2)->MonoTarget());
  }

  void rightClickSelectsTheRowForItsPopUp() {
    TScriptedUser user;
    TfrmMain w(QuietOptions());
    w.show();
    AddItems(w, 3);
    QTest::mousePress(w.flmLayer->Row(1)->lblCaption, Qt::RightButton);
    QCOMPARE(w.Project().Layers().ActiveItem()->Name(), std::string("i1.png"));
    w.flmLayer->Row(1)->pmenuItem->close();
    user->answers = {QMessageBox::Ok};
    w.flmLayer->Row(1)->N2->trigger();
    QCOMPARE(user->messages.back().text, QStringLiteral("アクティブアイテムを削除します。よろしいですか？"));
    QCOMPARE(ItemNames(w), (QStringList{"i0.png", "i2.png"}));
    QVERIFY(!w.Project().IsSaved());
  }

  void itemCommandsMarkTheProjectAsThePartsSay() {
    TScriptedUser user;
    TfrmMain w(QuietOptions());
    AddItems(w, 2);
    w.btnLayerUpClick();  // the first item cannot go up, yet the project counts as changed
    QCOMPARE(ItemNames(w), (QStringList{"i0.png", "i1.png"}));
    QVERIFY(!w.Project().IsSaved());
    w.btnLayerDownClick();
    QCOMPARE(ItemNames(w), (QStringList{"i1.png", "i0.png"}));
    w.btnLayerRotate1Click();
    QCOMPARE(w.Project().Layers().GetRotation(), 9000);
    w.btnLayerRotate2Click();
    w.btnLayerRotate2Click();
    // The angle is a signed sum, not wrapped to a positive value: 9000 - 9000 - 9000 = -9000.
    QCOMPARE(w.Project().Layers().GetRotation(), -9000);

    user->answers = {QMessageBox::Cancel, QMessageBox::Ok};
    w.btnLayerTrashAllClick();
    QCOMPARE(w.Project().Layers().Count(), 2);
    w.btnLayerTrashAllClick();
    QCOMPARE(w.Project().Layers().Count(), 0);
    QVERIFY(w.Project().IsSaved());
    QVERIFY(!w.btnLayerTrash->isEnabled());
    QCOMPARE(user->messages[1].text,
             QStringLiteral("プロジェクトアイテムを全て削除します。よろしいですか？\n（取り消しは出来ません。再度確認して下さい）"));

    AddItems(w, 1);
    // AddItems leaves the flag as it was, so it is cleared by hand; otherwise the check below
    // would pass without the delete setting it.
    w.Project().SetSaved(false);
    user->answers = {QMessageBox::Ok};
    w.btnLayerTrashClick();  // the last item: saved again, commands off
    QVERIFY(w.Project().IsSaved());
    QVERIFY(!w.btnNewProject->isEnabled());
  }

  void monochromeSwitchMovesTheFocus() {
    TScriptedUser user;
    TfrmMain w(QuietOptions());
    w.show();
    w.activateWindow();
    // Qt gives keyboard focus to a widget just while its window is active, and activation arrives
    // later, so the focus checks must wait for it.
    QVERIFY(QTest::qWaitForWindowActive(&w, kav::test::kEventCapMs));
    AddItems(w, 2);
    w.LM6Click();
    KAV_TRY_VERIFY(w.tBarNoudo->hasFocus());
    w.LM6Click();
    QVERIFY(w.focusWidget() == nullptr || w.focusWidget() == &w);
    // Uses isHidden because it reports that the slider itself was hidden, whatever the state of
    // its parents.
    QVERIFY(w.tBarNoudo->isHidden());
  }
};

QTEST_MAIN(ItemListTest)
#include "ItemListTest.moc"
