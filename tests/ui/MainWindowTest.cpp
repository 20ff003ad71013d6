/*
 * Drives the editor's main window by calling its handlers and triggering its actions, then reads
 * back the widgets, the project and what the user would have been told. A TScriptedUser stands in
 * for the person: tests queue answers and file names in it, and it records the messages, beeps,
 * file requests and launches that the window causes. It is created ahead of the window, which may
 * want it from then on. Imports and project loads finish later, from the event loop, so those
 * tests wait for a signal before looking at the result. Settings and the first-run marker lie
 * under XDG_CONFIG_HOME, which the tests share through the environment.
 */
#include <QAction>
#include <QComboBox>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSlider>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "Waits.h"
#include "ScriptedInteraction.h"
#include "UiFixtures.h"
#include "common/IniFile.h"
#include "common/appUtil.h"
#include "desktop/ui/appUtilGui.h"
#include "editor/MenuCommands.h"
#include "editor/items/ui/uflmLayerList.h"
#include "editor/items/ui/ufrmRows.h"
#include "editor/ui/ufrmMain.h"
#include "editor/workarea/ui/WorkAreaWidgets.h"

using namespace kav;
using namespace kav::test;

// QTest runs the private slots one after another on a single object, in the order they are
// declared. The environment and the files below config_ therefore carry over from one test to the
// next, while windows, projects and scripted users are built afresh inside the tests.
class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  // Stands as a member so that the folder lasts for the whole run; QTemporaryDir deletes it when
  // the test object goes. A test that points XDG_CONFIG_HOME elsewhere has to set it back to this
  // path.
  QTemporaryDir config_;

  // Every command that is enabled exactly while the project has items.
  static QStringList ItemDependentCommands() {
    // btnSave and FM3 are left out because they follow the saved state, and LM7 and LM8 because
    // they also need the monochrome mode. The names mix widgets, actions and menus, which is why
    // the lookup below tries three kinds of object.
    return {"btnNewProject", "FM1", "btnSaveAs", "FM4", "btnFlashExport", "FM5", "btnDesignExport", "FM7",
            "btnMFlashExport", "FM9", "LM2", "LM3", "LM4", "LM5", "LM6", "LM10", "LM9", "btnLayerTrash",
            "btnLayerTrashAll", "btnLayerUp", "btnLayerDown", "btnLayerReverse", "btnLayerRotate1",
            "btnLayerRotate2", "btnLayerMono", "W1", "btnImageLock", "btnTrimShow", "btnTrimLock", "btnGuideShow",
            "btnGuideLock", "btnHTMLPreview", "btnPreview", "cmbFrameRate", "OM1", "OM2"};
  }

  // The named widget or menu action of the window, enabled or not; fails the test when it does not exist.
  static bool EnabledByName(TfrmMain& w, const QString& name, bool& found) {
    // A QMenu is a QWidget too, so it would be caught here by its name. It is passed over and
    // judged further down by its menuAction(), the entry that the user sees in the parent menu.
    if (auto* widget = w.findChild<QWidget*>(name); widget && !qobject_cast<QMenu*>(widget)) {
      found = true;
      return widget->isEnabled();
    }
    // The loop body returns at once, so the first action of that name decides; with no such action
    // the search goes on to the menus.
    for (QAction* a : w.findChildren<QAction*>(name)) {
      found = true;
      return a->isEnabled();
    }
    if (auto* menu = w.findChild<QMenu*>(name)) {
      found = true;
      return menu->menuAction()->isEnabled();
    }
    // The returned false means nothing here: found is what tells a name that does not exist from a
    // command that is disabled. The caller has to check found before it trusts the result.
    found = false;
    return false;
  }

 private slots:
  // QTest calls this slot before the tests, so the variable is in place when the first window
  // looks for its settings, and the real user's configuration is left alone.
  void initTestCase() { qputenv("XDG_CONFIG_HOME", config_.path().toUtf8()); }

  // One window is checked twice, first empty and then with an item, so the change itself is
  // covered and not only the starting state. A command that was stuck on would fail the first
  // pass, and one stuck off the second.
  void itemDependentCommandsFollowTheProject() {
    TScriptedUser user;
    QTemporaryDir dir;
    TfrmMain w(QuietOptions());
    for (bool withItems : {false, true}) {
      if (withItems) {
        AddBareItem(w, dir.path(), "a.jpg");
      }
      for (const QString& name : ItemDependentCommands()) {
        bool found = false;
        const bool enabled = EnabledByName(w, name, found);
        QVERIFY2(found, qPrintable(name));
        QVERIFY2(enabled == withItems, qPrintable(QStringLiteral("%1 with items: %2").arg(name).arg(withItems)));
      }
      // Never governed by the project's items: adding, opening, quitting, tools and help.
      for (QWidget* on : std::initializer_list<QWidget*>{w.btnLayerNew, w.btnProjectOpen})
        QVERIFY2(on->isEnabled(), qPrintable(on->objectName()));
      // These actions are expected to be enabled in both passes, so the check does not look at
      // withItems.
      for (QAction* on : {w.LM1, w.FM2, w.FM6, w.OM8, w.OM7, w.OM5, w.OM4, w.OM3})
        QVERIFY2(on->isEnabled(), qPrintable(on->objectName()));
      QVERIFY(!w.btnSave->isEnabled() && !w.FM3->isEnabled());  // saving follows MarkModified only
      // An item alone does not enable these two: they wait for the monochrome mode, which is off
      // in both passes.
      QVERIFY(!w.LM7->isEnabled() && !w.LM8->isEnabled());
      // isHidden() is asked because the window is not shown in this test. isVisible() would be
      // false for a child of an unshown window whatever its own state, while isHidden() tells
      // whether the widget itself was hidden.
      QCOMPARE(w.flmLayer->isHidden(), !withItems);
      QCOMPARE(w.pboxDrag->isHidden(), !withItems);
    }
  }

  // The title ends in a space as long as the project has no path; once there is one, it follows
  // the space in parentheses. DefaultCorners is compared here and again after a new project, so
  // both roads must lead to the same corners.
  void freshWindow() {
    TScriptedUser user;
    TfrmMain w(QuietOptions());
    QCOMPARE(w.windowTitle(), QStringLiteral("Kavelin "));
    QVERIFY(!w.WM7->isEnabled());
    QCOMPARE(w.tBarNoudo->value(), 30);
    QVERIFY(w.WorkArea().ImageLocked());
    QVERIFY(w.btnImageLock->isChecked());
    QCOMPARE(w.cmbFrameRate->currentText(), QStringLiteral("8"));
    QCOMPARE(w.Project().Layers().GetWorkScale(), 0.4);
    QCOMPARE(w.Project().Corners(), TfrmMain::DefaultCorners);
  }

  void menuItemsAndButtonsShareOneHandler() {
    TScriptedUser user;
    QTemporaryDir dir;
    TfrmMain w(QuietOptions());
    // btnTrimShow and btnGuideLock are disabled in an empty project, so an item has to be there
    // before their menu entries are triggered below.
    AddBareItem(w, dir.path(), "a.jpg");
    // Which menu item and pop-up item go with which button.
    const QMap<QString, QString> pairs{
        {"FM1", "btnNewProject"},     {"FM2", "btnProjectOpen"},  {"FM3", "btnSave"},
        {"FM4", "btnSaveAs"},         {"LM1", "btnLayerNew"},     {"LM2", "btnLayerTrash"},
        {"LM10", "btnLayerTrashAll"}, {"LM3_1", "btnLayerUp"},    {"LM3_2", "btnLayerDown"},
        {"LM9", "btnLayerReverse"},   {"LM4", "btnLayerRotate1"}, {"LM5", "btnLayerRotate2"},
        {"LM6", "btnLayerMono"},      {"LM7", "btnAllVisible"},   {"LM8", "btnAllUnVisible"},
        {"WM1", "btnImageLock"},      {"WM2", "btnTrimShow"},     {"WM3", "btnTrimLock"},
        {"WM4", "btnGuideShow"},      {"WM5", "btnGuideLock"},    {"pMenuWork2", "btnImageLock"},
        {"pMenuWork3", "btnTrimShow"}, {"pMenuWork4", "btnTrimLock"}, {"pMenuWork5", "btnGuideShow"},
        {"pMenuWork6", "btnGuideLock"}, {"OM2", "btnPreview"}, {"pMenuWork1", "btnPreview"},
        {"FM5", "btnFlashExport"}, {"FM9", "btnMFlashExport"}, {"OM1", "btnHTMLPreview"}, {"FM7", "btnDesignExport"},
        {"WMAutoAlign", "btnAutoAlign"}};
    // Collects what the window's own table says, to be compared with the expected pairs as a
    // whole: a missing, an extra or a wrongly joined entry fails alike. The menu item is the key
    // because several items may share a button, as WM2 and pMenuWork3 share btnTrimShow.
    QMap<QString, QString> routed;
    for (const auto& route : w.CommandTable()) {
      if (!route.handler) {  // a row of flags only: a menu or a control, never a button
        QVERIFY(route.flags && !route.button && (route.menu || route.control));
        continue;
      }
      QVERIFY(route.menu);
      // A command with a handler may exist in the menu only; it must still have its menu item, but
      // has no pair to record.
      if (!route.button) continue;
      routed.insert(route.menu->objectName(), route.button->objectName());
      if (route.popup) routed.insert(route.popup->objectName(), route.button->objectName());
    }
    QCOMPARE(routed, pairs);
    // A menu or pop-up item of a toggle button toggles the button, then runs its handler.
    for (QAction* item : {w.WM2, w.pMenuWork3}) {
      // The state is read before the trigger, so the check is for a flip and not for a fixed
      // value. The second item turns back what the first one did, which covers both directions.
      // BoxShown() must match the new state: a handler that ran before the button toggled would
      // have worked with the old one.
      const bool shown = w.btnTrimShow->isChecked();
      item->trigger();
      QCOMPARE(w.btnTrimShow->isChecked(), !shown);
      QCOMPARE(TWorkAreaProbe(w).BoxShown(), !shown);
    }
    w.WM5->trigger();
    QVERIFY(w.btnGuideLock->isChecked());
  }

  // Every command of the menu bar comes from the one menu table the help is
  // written from, with the table's caption and shortcuts, and none is left out.
  void menuBarIsTheMenuTable() {
    TScriptedUser user;
    TfrmMain w(QuietOptions());
    QStringList inMenus;
    // A std::function captured by reference lets the lambda call itself for submenus. The QTest
    // macros inside it return from the current call of the lambda only, so after a failed check
    // the outer walk goes on, but the test is still recorded as failed. That early return also
    // keeps a null row from being used.
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
      for (QAction* a : menu->actions()) {
        if (a->menu()) {
          walk(a->menu());
        } else if (!a->isSeparator()) {
          // Names are gathered depth first, in the order the menus show them. Since the lists are
          // compared as sequences, the table must have the same order as the menus, and moving a
          // command in one of them means moving it in the other.
          inMenus << a->objectName();
          const TMenuCommand* row = FindMenuCommand(a->objectName().toStdString());
          QVERIFY2(row, qPrintable(a->objectName()));
          // Only the number of shortcuts is compared for each command; a caption and a set of keys
          // are compared in full for one command each, at the end of the test.
          QCOMPARE(a->shortcuts().size(), qsizetype(row->shortcuts.size()));
        }
      }
    };
    for (QAction* top : w.menuBar()->actions())
      if (top->menu()) walk(top->menu());
    QStringList inTable;
    // The length is passed along with the pointer, so the conversion does not depend on a
    // terminating zero after the name.
    for (const TMenuCommand& c : MenuCommands()) inTable << QString::fromUtf8(c.name.data(), c.name.size());
    QCOMPARE(inMenus, inTable);
    QCOMPARE(w.FM5->text(), QStringLiteral("(PC)データファイルを書き出し"));
    QCOMPARE(w.WMRedo->shortcuts(),
             (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}));
  }

  // The rows command: a count the photos do not fill evenly is refused, saying
  // why; a count they fill becomes the project's, one step to take back.
  void theRowsCommandSetsTheRowsThePhotosFill() {
    TScriptedUser user;
    QTemporaryDir dir;
    TfrmMain w(QuietOptions());
    // Six photos make both cases: 4 rows would leave 2 photos over, while 3 rows take 2 photos
    // each.
    for (int i = 0; i < 6; ++i) AddBareItem(w, dir.path(), QStringLiteral("p%1.jpg").arg(i));
    // Set by hand so that the flag can tell the two outcomes apart: a refused count must leave it
    // set, an accepted one must clear it.
    w.Project().SetSaved(true);
    int asked = 4;
    // The script holds asked by reference, so changing the variable later changes what the next
    // dialog is given. It returns false for a dialog of another type and leaves that one
    // untouched.
    user->dialogScript = [&](QDialog& d) {
      auto* rows = qobject_cast<TfrmRows*>(&d);
      if (!rows) return false;
      rows->edtRows->SetValue(asked);
      rows->btnOK->click();
      return true;
    };
    w.LMRows->trigger();
    // The refusal comes with a message and leaves the single row in place.
    QCOMPARE(w.Project().State().rowCount, 1);
    QCOMPARE(user->messages.back().text, QStringLiteral("写真6枚は4段に同じ枚数ずつ分けられません。"));
    QVERIFY(w.Project().IsSaved());
    asked = 3;
    w.LMRows->trigger();
    QCOMPARE(w.Project().State().rowCount, 3);
    QVERIFY(!w.Project().IsSaved());
    // The phone's movie is one ring: its save dialog says it takes the first row.
    w.FM9->trigger();
    // The number in the title is worked out from the project: 6 photos in 3 rows put 2 in the
    // first row.
    QCOMPARE(user->fileRequests.back().title,
             QStringLiteral("携帯用データファイルの保存（携帯用には1段目の2枚だけを書き出します）"));
    QCOMPARE(w.WM7->text(), QStringLiteral("元に戻す（段の数）(&Z)"));
    // One undo goes from 3 rows straight back to 1, so the command must store its change as a
    // single step.
    w.WM7->trigger();
    QCOMPARE(w.Project().State().rowCount, 1);
  }

  // The undo and redo captions name the step they take back or bring again.
  void undoAndRedoNameTheirStep() {
    TScriptedUser user;
    QTemporaryDir dir;
    TfrmMain w(QuietOptions());
    // With no step to name, the caption carries only the command and its key.
    QCOMPARE(w.WM7->text(), QStringLiteral("元に戻す(&Z)"));
    AddBareItem(w, dir.path(), "a.jpg");
    AddBareItem(w, dir.path(), "b.jpg");
    // Two items are in the list so that the reversal really changes their order.
    w.btnLayerReverseClick();
    QCOMPARE(w.WM7->text(), QStringLiteral("元に戻す（並べ替え・回転）(&Z)"));
    w.WM7->trigger();
    QCOMPARE(w.WMRedo->text(), QStringLiteral("元に戻した操作をやり直す（並べ替え・回転）(&Y)"));
    // The plain caption is back after a single undo: adding the two items in this way left no
    // named step beneath the reversal.
    QCOMPARE(w.WM7->text(), QStringLiteral("元に戻す(&Z)"));
  }

  void monoModeDrivesItsCommandsAndEndsWithTheItems() {
    TScriptedUser user;
    QTemporaryDir dir;
    TfrmMain w(QuietOptions());
    AddBareItem(w, dir.path(), "a.jpg");
    QVERIFY(!w.LM7->isEnabled());

    // The handler is called directly, and both the button and the menu item must end up checked,
    // whichever of them the user took.
    w.LM6Click();  // monochrome on through the menu
    QVERIFY(w.btnLayerMono->isChecked());
    QVERIFY(w.LM6->isChecked());
    QCOMPARE(w.Project().Layers().GetMonoMode(), 1);
    QVERIFY(w.LM7->isEnabled() && w.LM8->isEnabled());
    QVERIFY(!w.tBarNoudo->isHidden());

    // The items are removed through the layer list and not by a command of the window. The window
    // therefore has to react to the change in the project itself: the mode ends, the slider hides
    // and the commands that need items go off.
    w.Project().Layers().Clear();
    QVERIFY(!w.btnLayerMono->isChecked());
    QCOMPARE(w.Project().Layers().GetMonoMode(), 0);
    QVERIFY(!w.LM7->isEnabled());
    QVERIFY(w.tBarNoudo->isHidden());
    QVERIFY(!w.btnNewProject->isEnabled());
  }

  void modifiedAndSavedStates() {
    TScriptedUser user;
    TfrmMain w(QuietOptions());
    // The save commands follow the project's saved state, whoever changes it.
    QVERIFY(w.Project().IsSaved());
    QVERIFY(!w.btnSave->isEnabled() && !w.FM3->isEnabled());
    // The flag is changed on the project directly and in both directions, so the buttons cannot
    // depend on a particular command having run.
    w.Project().SetSaved(false);
    QVERIFY(w.btnSave->isEnabled() && w.FM3->isEnabled());
    w.Project().SetSaved(true);
    QVERIFY(!w.btnSave->isEnabled() && !w.FM3->isEnabled());
  }

  // Asks CloseQuery() directly, which gives the decision without closing the window. No closes and
  // drops the changes, Cancel stays, and Yes closes only when the save went through.
  void closeRequestAnswers() {
    QTemporaryDir dir;
    struct Case {
      QMessageBox::StandardButton answer;
      bool saveSucceeds;
      bool closes;
    };
    const Case cases[] = {{QMessageBox::No, false, true},
                          {QMessageBox::Cancel, false, false},
                          {QMessageBox::Yes, false, false},  // the save dialog is cancelled
                          {QMessageBox::Yes, true, true}};
    // A new user and a new window for each case let the counts of messages and beeps start from
    // zero.
    for (const Case& c : cases) {
      TScriptedUser user;
      TfrmMain w(QuietOptions());
      AddBareItem(w, dir.path(), "a.jpg");
      w.Project().SetSaved(false);
      // Takes away what another case may have saved, so that the check for the file speaks of this
      // case alone, whatever the order of the table.
      QFile::remove(dir.path() + "/p.kvj");
      user->answers = {c.answer};
      // With no file name queued, the save dialog counts as cancelled. That is how the third case
      // answers Yes and still stays open.
      if (c.saveSucceeds) user->fileAnswers = {dir.path() + "/p.kvj"};
      QCOMPARE(w.CloseQuery(), c.closes);
      QCOMPARE(int(user->messages.size()), 1);
      QCOMPARE(user->messages[0].text, QStringLiteral("プロジェクトデータが保存されていません。保存しますか？"));
      QCOMPARE(user->messages[0].caption, QStringLiteral("確認"));
      QCOMPARE(user->beeps, 1);
      QCOMPARE(QFile::exists(dir.path() + "/p.kvj"), c.saveSucceeds);
      if (c.saveSucceeds) QCOMPARE(w.windowTitle(), QStringLiteral("Kavelin (%1/p.kvj)").arg(dir.path()));
    }
    TScriptedUser user;
    TfrmMain saved(QuietOptions());
    QVERIFY(saved.CloseQuery());  // nothing to ask
    QVERIFY(user->messages.empty());
  }

  // Uses a configuration folder of its own, so no earlier test can have left the marker there. The
  // single Yes accepts the welcome's offer, which leads to the help and so to the second message.
  void welcomeOncePerUser() {
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    TScriptedUser user;
    TfrmMain w(QuietOptions());
    user->answers = {QMessageBox::Yes};
    w.ShowFirstRunWelcome();
    // The second call must stay silent: the counts below would be higher if the welcome came
    // again.
    w.ShowFirstRunWelcome();
    QCOMPARE(int(user->beeps), 2);  // the welcome, then the missing help file
    QCOMPARE(int(user->messages.size()), 2);
    QVERIFY(user->messages[0].text.startsWith(QStringLiteral("Kavelin をインストールして頂き")));
    QCOMPARE(user->messages[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(user->messages[1].text, QStringLiteral("ヘルプファイルが見つかりません"));
    QFile marker(QString::fromStdString(GetFirstRunMarkerPath().string()));
    QVERIFY(marker.open(QIODevice::ReadOnly));
    QCOMPARE(marker.readAll().trimmed(), QByteArray("install"));
    // A new window knows nothing of the first one, so its silence shows that the marker file is
    // what remembers the welcome.
    TfrmMain again(QuietOptions());
    again.ShowFirstRunWelcome();
    QCOMPARE(int(user->messages.size()), 2);
    // The home folder is deleted when this test ends; the tests that follow need the shared folder
    // again.
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
  }

  void commandLineProjectOpensAtFirstActivationOnly() {
    TScriptedUser user;
    QTemporaryDir dir;
    const QString missing = dir.path() + "/p.kvj";
    TfrmMain one(QuietOptions({missing}));
    // The spies have to be connected before FormActivate(), because the load is requested while
    // that call runs and not from the event loop.
    QSignalSpy loads(&one, &TfrmMain::projectLoadRequested);
    QSignalSpy done(&one, &TfrmMain::projectLoadDone);
    one.FormActivate();
    one.FormActivate();
    QCOMPARE(loads.count(), 1);
    QCOMPARE(loads[0][0].toString(), missing);
    // The path is taken over as soon as the load is requested, before it is known whether the file
    // can be read. A failed load has to remove it again, which is checked after the wait.
    QCOMPARE(ProjectPath(one), missing);
    QVERIFY(user->messages.empty());  // no unsaved-changes question here
    // The file is not there: said so, and nothing of it stays, not even its name.
    QVERIFY(done.wait(kav::test::kEventCapMs));
    QCOMPARE(int(user->messages.size()), 1);
    QVERIFY(user->messages[0].text.startsWith(QStringLiteral("プロジェクトファイルを読み込めません。\n%1").arg(missing)));
    QVERIFY(ProjectPath(one).isEmpty());
    QCOMPARE(one.windowTitle(), QStringLiteral("Kavelin "));

    // Two paths on the command line request no load at all; a single one did.
    TfrmMain two(QuietOptions({"/data/p.kvj", "/data/q.kvj"}));
    QSignalSpy none(&two, &TfrmMain::projectLoadRequested);
    two.FormActivate();
    QCOMPARE(none.count(), 0);
  }

  // The steps build on each other in one window: the list, the active item and the unsaved state
  // left by one drop are the starting point of the next. The messages are cleared between steps so
  // that their indexes start at 0 again.
  void droppedFiles() {
    QTemporaryDir dir;
    // The mixed case of the names shows which order is used: ignoring case gives a.JPG, B.jpg,
    // c.png, while plain byte order would put B.jpg first. The files stay empty, which is enough
    // to be listed as items but not to be read as images.
    for (const char* name : {"c.png", "B.jpg", "a.JPG", "x.jpg", "Y.bmp", "notes.txt"}) {
      QFile f(dir.path() + "/" + name);
      QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QString d = dir.path() + "/";
    TScriptedUser user;
    TfrmMain w(QuietOptions());
    QSignalSpy loads(&w, &TfrmMain::projectLoadRequested);
    QSignalSpy imports(&w, &TfrmMain::itemImportDone);
    QSignalSpy loadsDone(&w, &TfrmMain::projectLoadDone);

    // Neither a project (case matters) nor a photo: the import names them in one message.
    w.FilesDropped({d + "A.KVJ", d + "notes.txt"});
    // QSignalSpy::wait() counts only a signal that arrives during the wait. This relies on the
    // import ending from the event loop; if it ended inside FilesDropped(), the wait would run
    // into its time limit.
    QVERIFY(imports.wait(kav::test::kEventCapMs));
    QCOMPARE(loads.count(), 0);
    QCOMPARE(w.Project().Layers().Count(), 0);
    QCOMPARE(int(user->messages.size()), 1);
    QVERIFY(user->messages[0].text.startsWith(QStringLiteral("次のファイルは写真の形式ではないため登録できませんでした。")));
    QVERIFY(user->messages[0].text.endsWith(QStringLiteral("\n\nA.KVJ\nnotes.txt")));
    user->messages.clear();

    w.FilesDropped({d + "a.kvj"});  // empty project: loads at once (and finds no such file)
    // The request and the new path are there right after the drop, while the outcome is awaited
    // below.
    QCOMPARE(loads.count(), 1);
    QCOMPARE(ProjectPath(w), d + "a.kvj");
    QVERIFY(user->messages.empty());
    QVERIFY(loadsDone.wait(kav::test::kEventCapMs));
    user->messages.clear();

    w.FilesDropped({d + "c.png", d + "notes.txt", d + "B.jpg", d + "a.JPG"});
    QVERIFY(imports.wait(kav::test::kEventCapMs));
    // The text file is left out and the photos are sorted, whatever their order in the drop. The
    // first of them becomes the active item.
    QCOMPARE(ItemNames(w), (QStringList{"a.JPG", "B.jpg", "c.png"}));
    QCOMPARE(w.Project().Layers().ActiveItem()->Name(), std::string("a.JPG"));

    w.FilesDropped({d + "x.jpg", d + "Y.bmp"});  // after the active item, in ascending order
    QVERIFY(imports.wait(kav::test::kEventCapMs));
    // The two new photos land between a.JPG, still active, and B.jpg: a drop is sorted within
    // itself, not into the whole list.
    QCOMPARE(ItemNames(w), (QStringList{"a.JPG", "x.jpg", "Y.bmp", "B.jpg", "c.png"}));
    QCOMPARE(w.Project().Layers().ActiveItem()->Name(), std::string("a.JPG"));
    QVERIFY(!w.Project().IsSaved());
    // The files are empty: each import names them as unreadable, and notes.txt as no photo.
    QCOMPARE(int(user->messages.size()), 3);
    // The first import gave the messages 0 and 1, one for the unreadable photos and one for the
    // text file; the second import gave message 2.
    QVERIFY(user->messages[1].text.endsWith(QStringLiteral("\n\nnotes.txt")));
    QVERIFY(user->messages[2].text.startsWith(QStringLiteral("次のファイルは画像として読み込めませんでした。")));
    QVERIFY(user->messages[2].text.contains("x.jpg") && user->messages[2].text.contains("Y.bmp"));
    user->messages.clear();

    user->answers = {QMessageBox::Cancel};
    w.FilesDropped({d + "b.kvj"});  // unsaved changes: asked, and Cancel keeps the project
    QCOMPARE(int(user->messages.size()), 1);
    QCOMPARE(user->messages[0].text, QStringLiteral("現在のデータを破棄し、別プロジェクトをロードします。よろしいですか？"));
    QCOMPARE(user->messages[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
    // Still the one load from the earlier drop: after Cancel no request goes out and the five
    // items remain.
    QCOMPARE(loads.count(), 1);
    QCOMPARE(w.Project().Layers().Count(), 5);
    user->answers = {QMessageBox::Ok};
    w.FilesDropped({d + "b.kvj"});
    QCOMPARE(loads.count(), 2);
    // The old items are gone as soon as the question is answered with Ok, before the new file has
    // been read.
    QCOMPARE(w.Project().Layers().Count(), 0);
    // Waits for the load to end, so that it is not still under way when the window is destroyed.
    QVERIFY(loadsDone.wait(kav::test::kEventCapMs));
  }

  void launchingToolsHelpAndPages() {
    TScriptedUser user;
    TfrmMain w(QuietOptions());
    w.OM8Click();  // no batch tool beside the test program
    QCOMPARE(int(user->messages.size()), 1);
    QCOMPARE(user->messages[0].text,
             QStringLiteral("画像ファイル一括変換ツールが見つかりません\nKavelin を再インストールしてください"));
    QCOMPARE(user->messages[0].icon, QMessageBox::Warning);
    QVERIFY(user->started.isEmpty());
    w.OM4Click();
    QCOMPARE(int(user->opened.size()), 1);
    QVERIFY(user->opened[0].toString().startsWith("https://"));

    // The tool is looked for by this name in the folder of the running program. An empty file is
    // enough, because the scripted user records the start.
    QFile tool(QString::fromStdString((GetExeDir() / "pixlotte").string()));
    QVERIFY(tool.open(QIODevice::WriteOnly));
    tool.close();
    w.OM8Click();
    // The file must not stay behind: the first part of this test expects the tool to be missing,
    // in the next run as well.
    tool.remove();
    QCOMPARE(user->started.size(), 1);
  }

  // A desktop that cannot open a web page says so, naming its address.
  void aPageThatCannotBeOpenedIsNamed() {
    TScriptedUser user;
    // The refused address then turns up in notOpened, and the message must carry the same text.
    user->openFails = true;
    TfrmMain w(QuietOptions());
    w.OM4Click();
    QCOMPARE(user->notOpened.size(), 1);
    QVERIFY2(user->notOpened[0].startsWith("https://"), qPrintable(user->notOpened[0]));
    QVERIFY(user->messages.back().text.contains(user->notOpened[0]));
    QCOMPARE(user->beeps, 1);
  }

  void saveSaveAsAndNewProject() {
    QTemporaryDir dir;
    TScriptedUser user;
    TfrmMain w(QuietOptions());
    AddBareItem(w, dir.path(), "a.jpg");
    w.Project().SetSaved(false);

    w.btnSaveClick();  // no path yet: the dialog; cancelled, nothing changes
    QCOMPARE(int(user->fileRequests.size()), 1);
    QVERIFY(!w.Project().IsSaved());
    QCOMPARE(w.windowTitle(), QStringLiteral("Kavelin "));

    const QString path = dir.path() + "/p.kvj";
    user->fileAnswers = {path};
    w.btnSaveAsClick();
    QVERIFY(QFileInfo::exists(path));
    QVERIFY(w.Project().IsSaved());
    QVERIFY(!w.btnSave->isEnabled());
    QCOMPARE(w.windowTitle(), QStringLiteral("Kavelin (%1)").arg(path));

    // Corners other than the default ones are set so that the later new project has something to
    // reset.
    w.Project().SetCorners({0.2, 0.2, 0.8, 0.8});
    QCOMPARE(w.Project().Corners(), (TBandCorners{0.2, 0.2, 0.8, 0.8}));
    w.Project().SetSaved(false);
    w.btnSaveClick();  // the file exists: written without a dialog
    // Still two requests, the cancelled one and the one from Save as; a third would mean that the
    // plain save had asked for a name.
    QCOMPARE(int(user->fileRequests.size()), 2);
    QVERIFY(w.Project().IsSaved());

    // The answers are used up in order: the first click on new project is cancelled and keeps the
    // item, the second one goes through.
    user->answers = {QMessageBox::Cancel, QMessageBox::Ok};
    w.btnNewProjectClick();  // asked although saved
    QCOMPARE(w.Project().Layers().Count(), 1);
    w.btnNewProjectClick();
    // Index 1 is the second question, which also shows that the saves before it raised no message.
    QCOMPARE(user->messages[1].text, QStringLiteral("現在のデータを破棄し、プロジェクトを新規作成します。よろしいですか？"));
    QCOMPARE(w.Project().Layers().Count(), 0);
    QCOMPARE(w.windowTitle(), QStringLiteral("Kavelin "));
    QCOMPARE(w.Project().Corners(), TfrmMain::DefaultCorners);
    QVERIFY(ProjectPath(w).isEmpty());
  }

  void failedSaveIsReportedAndKeepsTheProjectModified() {
    QTemporaryDir dir;
    TScriptedUser user;
    TfrmMain w(QuietOptions());
    AddBareItem(w, dir.path(), "a.jpg");
    w.Project().SetSaved(false);
    // The folder in this path does not exist, so the file cannot be created there. The project
    // must remain unsaved and the title must not take over the path that failed.
    const QString path = dir.path() + "/no-folder/p.kvj";
    user->fileAnswers = {path};
    w.btnSaveAsClick();
    QCOMPARE(user->messages.back().text, QStringLiteral("%1 に書き込めません").arg(path));
    QCOMPARE(user->messages.back().icon, QMessageBox::Critical);
    QVERIFY(!w.Project().IsSaved());
    QCOMPARE(w.windowTitle(), QStringLiteral("Kavelin "));
  }

  // With a screen of 1280 by 1024 and a window of 400 by 300, centring gives (1280 - 400) / 2 =
  // 440 and (1024 - 300) / 2 = 362. One zero is enough to centre both axes: the 500 given for the
  // second is ignored.
  void folderPickerLandsOnTheScreen() {
    const QRect screen(0, 0, 1280, 1024);
    QCOMPARE(PlaceOnScreen(screen, QSize(400, 300), 0, 500), QPoint(440, 362));  // a zero centres it
    // Too far out is pulled back until the window just fits: 1280 - 400 = 880 and 1024 - 300 =
    // 724. The next check does the same at the other edge, where -20 becomes 0 and the valid 10 is
    // kept.
    QCOMPARE(PlaceOnScreen(screen, QSize(400, 300), 5000, 5000), QPoint(880, 724));
    QCOMPARE(PlaceOnScreen(screen, QSize(400, 300), -20, 10), QPoint(0, 10));
    TScriptedUser user;
    user->fileAnswers = {"/data/out"};
    QString chosen;
    QVERIFY(BrowseForFolder(QStringLiteral("出力先"), "/data", chosen));
    QCOMPARE(chosen, QStringLiteral("/data/out"));
    // The only answer has been used, so this call counts as cancelled. It returns false and also
    // empties chosen, so a caller that wants to keep its former folder has to hold a copy.
    QVERIFY(!BrowseForFolder(QStringLiteral("出力先"), "/data", chosen));
    QVERIFY(chosen.isEmpty());
  }

  void mobileCommandsHiddenWithoutTheTools() {
    TScriptedUser user;
    TfrmMain w(QuietOptions());
    w.CheckMobileTools();
    // FM9 is an action, whose visible flag is its own, so this check tells something although the
    // window is not shown.
    QVERIFY(!w.FM9->isVisible());
    QVERIFY(!w.FS4->isVisible());
    QVERIFY(!w.spMobile->isVisible());
  }

  void placeIsStoredOnEveryCloseRequestAndRestoredAtFirstShow() {
    QTemporaryDir dir;
    TScriptedUser user;
    const QString settings = QString::fromStdString(GetSettingsPath().string());
    // Earlier windows may have stored a place in the same file; without it this window starts from
    // the defaults.
    QFile::remove(settings);
    // Kept outside the block because the first window must be gone before the second is made, and
    // its place is still needed then.
    int placedLeft = 0, placedTop = 0;
    {
      TfrmMain w(QuietOptions());
      w.show();
      // The size of the frame is known only once the window system has shown the window, so the
      // place is not read before that.
      QVERIFY(QTest::qWaitForWindowExposed(&w, kav::test::kEventCapMs));
      w.move(40, 30);
      w.resize(700, 520);
      placedLeft = w.frameGeometry().x();
      placedTop = w.frameGeometry().y();
      AddBareItem(w, dir.path(), "a.jpg");
      w.Project().SetSaved(false);
      user->answers = {QMessageBox::Cancel};
      // close() returns false when the window refuses the request, here because the question is
      // answered with Cancel.
      QVERIFY(!w.close());  // refused, yet the place is stored
      const QRect frame = w.frameGeometry();
      TIniFile ini;
      std::string error;
      QVERIFY(ini.LoadFromFile(settings.toStdString(), error));
      QCOMPARE(ini.ReadInteger("main", "Left", -1), frame.x());
      // The edge is stored as left plus width, one more than QRect::right() would give. A frame at
      // 40 that is 700 wide is stored as 40 and 740.
      QCOMPARE(ini.ReadInteger("main", "Right", -1), frame.x() + frame.width());
      QCOMPARE(ini.ReadInteger("main", "Bottom", -1), frame.y() + frame.height());
      // The height that the frame adds to the content: a frame 548 high around a content of 520
      // would store 28.
      QCOMPARE(ini.ReadInteger("main", "FrameHeight", -1), frame.height() - w.geometry().height());
      // The default passed here is 0, so a result of -1 can only come from the file and shows that
      // the key was written. The place keys above use -1 as their default for the same reason.
      QCOMPARE(ini.ReadInteger("template", "SelectItem", 0), -1);  // the dialog's keys, with their defaults
      w.Project().SetSaved(true);
    }
    TfrmMain again(QuietOptions());
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again, kav::test::kEventCapMs));
    QCOMPARE(again.frameGeometry().topLeft(), QPoint(placedLeft, placedTop));
    // The position is compared for the frame, but the size for the content. A restore that took
    // the stored frame size for the content size would make the window grow by its frame at each
    // start.
    QCOMPARE(again.size(), QSize(700, 520));
    again.Project().SetSaved(true);
  }
};

// Supplies main() with an application object and runs the slots. The .moc file has to be included
// after it because the Q_OBJECT class is defined in this .cpp, so its generated code needs the
// full class in view.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
