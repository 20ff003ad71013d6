#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSlider>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "ScriptedInteraction.h"
#include "common/appUtil.h"
#include "editor/appUtilGui.h"
#include "editor/WorkAreaWidgets.h"
#include "editor/items/uflmLayerList.h"
#include "editor/ufrmMain.h"

using namespace kav;
using kav::test::TScriptedUser;

namespace {

TMainOptions Quiet(QStringList args = {}) {
  TMainOptions o;
  o.arguments = std::move(args);
  o.showSplash = false;
  return o;
}

// Adds a photo item whose file exists, without decoding anything.
void AddItem(TfrmMain& w, const QString& folder, const QString& name) {
  const QString path = folder + "/" + name;
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write("x");
  f.close();
  w.Layers().Add(name.toStdString(), path.toStdString(), TDecodedPhoto{Bitmap24(40, 30), Bitmap24(40, 30)});
}

QStringList ItemNames(TfrmMain& w) {
  QStringList names;
  for (int i = 0; i < w.Layers().Count(); ++i) names << QString::fromStdString(w.Layers().GetItem(i)->Name());
  return names;
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir config_;

 private slots:
  void initTestCase() { qputenv("XDG_CONFIG_HOME", config_.path().toUtf8()); }

  void emptyProjectEnablesOnlyWhatNeedsNoItems() {
    TScriptedUser user;
    TfrmMain w(Quiet());
    QCOMPARE(w.windowTitle(), QStringLiteral("Kavelin "));
    for (QWidget* off : std::initializer_list<QWidget*>{w.btnNewProject, w.btnSaveAs, w.btnFlashExport, w.btnSave,
                                                        w.btnLayerTrash, w.btnLayerMono, w.btnImageLock,
                                                        w.btnPreview, w.cmbFrameRate})
      QVERIFY2(!off->isEnabled(), qPrintable(off->objectName()));
    for (QAction* off : {w.FM1, w.FM3, w.FM4, w.LM2, w.LM6, w.LM7, w.LM8, w.W1->menuAction(), w.OM1, w.OM2, w.WM7})
      QVERIFY2(!off->isEnabled(), qPrintable(off->objectName()));
    for (QWidget* on : std::initializer_list<QWidget*>{w.btnLayerNew, w.btnProjectOpen})
      QVERIFY2(on->isEnabled(), qPrintable(on->objectName()));
    for (QAction* on : {w.LM1, w.FM2, w.FM6, w.OM8, w.OM5, w.OM3}) QVERIFY2(on->isEnabled(), qPrintable(on->objectName()));
    QVERIFY(w.flmLayer->isHidden());
    QVERIFY(w.pboxDrag->isHidden());
    QCOMPARE(w.tBarNoudo->value(), 30);
    QVERIFY(w.WorkArea().ImageLocked());
    QVERIFY(w.btnImageLock->isChecked());
    QCOMPARE(w.cmbFrameRate->currentText(), QStringLiteral("8"));
    QCOMPARE(w.Layers().GetWorkScale(), 0.4);
  }

  void projectWithItemsEnablesEverythingAndMonoDrivesItsCommands() {
    TScriptedUser user;
    QTemporaryDir dir;
    TfrmMain w(Quiet());
    AddItem(w, dir.path(), "a.jpg");
    w.FormManagement().UpdateControls();
    for (QWidget* on : std::initializer_list<QWidget*>{w.btnNewProject, w.btnSaveAs, w.btnLayerTrash, w.btnLayerMono,
                                                       w.btnImageLock, w.btnGuideLock, w.btnPreview, w.cmbFrameRate})
      QVERIFY2(on->isEnabled(), qPrintable(on->objectName()));
    for (QAction* on : {w.FM1, w.FM4, w.FM5, w.FM9, w.LM2, w.LM3->menuAction(), w.LM6, w.LM9, w.LM10,
                        w.W1->menuAction(), w.OM1, w.OM2})
      QVERIFY2(on->isEnabled(), qPrintable(on->objectName()));
    QVERIFY(!w.LM7->isEnabled());
    QVERIFY(!w.btnSave->isEnabled());  // saving follows MarkModified only
    QVERIFY(!w.flmLayer->isHidden());

    w.LM6Click();  // monochrome on through the menu
    QVERIFY(w.btnLayerMono->isChecked());
    QVERIFY(w.LM6->isChecked());
    QCOMPARE(w.Layers().GetMonoMode(), 1);
    QVERIFY(w.LM7->isEnabled() && w.LM8->isEnabled());
    QVERIFY(!w.tBarNoudo->isHidden());

    w.Layers().Clear();
    w.FormManagement().UpdateControls();  // emptied: monochrome mode is left before the button goes grey
    QVERIFY(!w.btnLayerMono->isChecked());
    QCOMPARE(w.Layers().GetMonoMode(), 0);
    QVERIFY(!w.LM7->isEnabled());
    QVERIFY(w.tBarNoudo->isHidden());
    QVERIFY(!w.btnNewProject->isEnabled());
  }

  void modifiedAndSavedStates() {
    TScriptedUser user;
    TfrmMain w(Quiet());
    TFormManagement& fm = w.FormManagement();
    QVERIFY(fm.IsSaved());
    fm.MarkModified();
    QVERIFY(!fm.IsSaved());
    QVERIFY(w.btnSave->isEnabled() && w.FM3->isEnabled());
    fm.MarkSaved();
    QVERIFY(fm.IsSaved());
    QVERIFY(!w.btnSave->isEnabled() && !w.FM3->isEnabled());
    // Both already enabled: MarkModified leaves the flag alone.
    w.btnSave->setEnabled(true);
    w.FM3->setEnabled(true);
    fm.MarkModified();
    QVERIFY(fm.IsSaved());
  }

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
    for (const Case& c : cases) {
      TScriptedUser user;
      TfrmMain w(Quiet());
      AddItem(w, dir.path(), "a.jpg");
      w.FormManagement().MarkModified();
      QStringList written;
      w.ProjectWriter = [&](const QString& p) {
        written << p;
        return true;
      };
      user->answers = {c.answer};
      if (c.saveSucceeds) user->fileAnswers = {dir.path() + "/p.kvj"};
      QCOMPARE(w.CloseQuery(), c.closes);
      QCOMPARE(int(user->messages.size()), 1);
      QCOMPARE(user->messages[0].text, QStringLiteral("プロジェクトデータが保存されていません。保存しますか？"));
      QCOMPARE(user->messages[0].caption, QStringLiteral("確認"));
      QCOMPARE(user->beeps, 1);
      QCOMPARE(written.size(), c.saveSucceeds ? 1 : 0);
      if (c.saveSucceeds) QCOMPARE(w.windowTitle(), QStringLiteral("Kavelin (%1/p.kvj)").arg(dir.path()));
    }
    TScriptedUser user;
    TfrmMain saved(Quiet());
    QVERIFY(saved.CloseQuery());  // nothing to ask
    QVERIFY(user->messages.empty());
  }

  void welcomeOncePerUser() {
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    TScriptedUser user;
    TfrmMain w(Quiet());
    user->answers = {QMessageBox::Yes};
    w.ShowFirstRunWelcome();
    w.ShowFirstRunWelcome();
    QCOMPARE(int(user->beeps), 2);  // the welcome, then the missing help file
    QCOMPARE(int(user->messages.size()), 2);
    QVERIFY(user->messages[0].text.startsWith(QStringLiteral("Kavelin をインストールして頂き")));
    QCOMPARE(user->messages[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(user->messages[1].text, QStringLiteral("ヘルプファイルが見つかりません"));
    QFile marker(QString::fromStdString(GetFirstRunMarkerPath().string()));
    QVERIFY(marker.open(QIODevice::ReadOnly));
    QCOMPARE(marker.readAll().trimmed(), QByteArray("install"));
    TfrmMain again(Quiet());
    again.ShowFirstRunWelcome();
    QCOMPARE(int(user->messages.size()), 2);
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
  }

  void commandLineProjectOpensAtFirstActivationOnly() {
    TScriptedUser user;
    TfrmMain one(Quiet({"/data/p.kvj"}));
    QSignalSpy loads(&one, &TfrmMain::projectLoadRequested);
    QCOMPARE(one.StartupProjectPath, QStringLiteral("/data/p.kvj"));
    one.FormActivate();
    one.FormActivate();
    QCOMPARE(loads.count(), 1);
    QCOMPARE(loads[0][0].toString(), QStringLiteral("/data/p.kvj"));
    QCOMPARE(one.ProjectPath, QStringLiteral("/data/p.kvj"));
    QVERIFY(one.StartupProjectPath.isEmpty());
    QVERIFY(user->messages.empty());  // no unsaved-changes question here

    TfrmMain two(Quiet({"/data/p.kvj", "/data/q.kvj"}));
    QSignalSpy none(&two, &TfrmMain::projectLoadRequested);
    QVERIFY(two.StartupProjectPath.isEmpty());
    two.FormActivate();
    QCOMPARE(none.count(), 0);
  }

  void droppedFiles() {
    QTemporaryDir dir;
    for (const char* name : {"c.png", "B.jpg", "a.JPG", "x.jpg", "Y.bmp", "notes.txt"}) {
      QFile f(dir.path() + "/" + name);
      QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QString d = dir.path() + "/";
    TScriptedUser user;
    TfrmMain w(Quiet());
    QSignalSpy loads(&w, &TfrmMain::projectLoadRequested);
    QSignalSpy imports(&w, &TfrmMain::itemImportDone);

    w.FilesDropped({d + "A.KVJ"});  // neither a project (case matters) nor an image
    w.FilesDropped({d + "notes.txt", d + "b.jpeg"});
    QCOMPARE(loads.count(), 0);
    QCOMPARE(imports.count(), 0);

    w.FilesDropped({d + "a.kvj"});  // empty project: loads at once
    QCOMPARE(loads.count(), 1);
    QCOMPARE(w.ProjectPath, d + "a.kvj");
    QVERIFY(user->messages.empty());

    w.FilesDropped({d + "c.png", d + "notes.txt", d + "B.jpg", d + "a.JPG"});
    QVERIFY(imports.wait(10000));
    QCOMPARE(ItemNames(w), (QStringList{"a.JPG", "B.jpg", "c.png"}));
    QCOMPARE(w.Layers().ActiveItem()->Name(), std::string("a.JPG"));

    w.FilesDropped({d + "x.jpg", d + "Y.bmp"});  // after the active item, in ascending order
    QVERIFY(imports.wait(10000));
    QCOMPARE(ItemNames(w), (QStringList{"a.JPG", "x.jpg", "Y.bmp", "B.jpg", "c.png"}));
    QCOMPARE(w.Layers().ActiveItem()->Name(), std::string("a.JPG"));
    QVERIFY(!w.FormManagement().IsSaved());

    user->answers = {QMessageBox::Cancel};
    w.FilesDropped({d + "b.kvj"});  // unsaved changes: asked, and Cancel keeps the project
    QCOMPARE(int(user->messages.size()), 1);
    QCOMPARE(user->messages[0].text, QStringLiteral("現在のデータを破棄し、別プロジェクトをロードします。よろしいですか？"));
    QCOMPARE(user->messages[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(loads.count(), 1);
    QCOMPARE(w.Layers().Count(), 5);
    user->answers = {QMessageBox::Ok};
    w.FilesDropped({d + "b.kvj"});
    QCOMPARE(loads.count(), 2);
    QCOMPARE(w.Layers().Count(), 0);
  }

  void launchingToolsHelpAndPages() {
    TScriptedUser user;
    TfrmMain w(Quiet());
    w.OM8Click();  // no batch tool beside the test program
    QCOMPARE(int(user->messages.size()), 1);
    QCOMPARE(user->messages[0].text,
             QStringLiteral("画像ファイル一括変換ツールが見つかりません\nKavelin を再インストールしてください"));
    QCOMPARE(user->messages[0].icon, QMessageBox::Warning);
    QVERIFY(user->started.isEmpty());
    w.OM4Click();
    QCOMPARE(int(user->opened.size()), 1);
    QVERIFY(user->opened[0].toString().startsWith("https://"));

    QFile tool(QString::fromStdString((GetExeDir() / "pixlotte").string()));
    QVERIFY(tool.open(QIODevice::WriteOnly));
    tool.close();
    w.OM8Click();
    tool.remove();
    QCOMPARE(user->started.size(), 1);
  }

  void saveSaveAsAndNewProject() {
    QTemporaryDir dir;
    TScriptedUser user;
    TfrmMain w(Quiet());
    AddItem(w, dir.path(), "a.jpg");
    w.FormManagement().UpdateControls();
    w.FormManagement().MarkModified();

    w.btnSaveClick();  // no path yet: the dialog; cancelled, nothing changes
    QCOMPARE(int(user->fileRequests.size()), 1);
    QVERIFY(!w.FormManagement().IsSaved());
    QCOMPARE(w.windowTitle(), QStringLiteral("Kavelin "));

    const QString path = dir.path() + "/p.kvj";
    user->fileAnswers = {path};
    w.btnSaveAsClick();
    QVERIFY(QFileInfo::exists(path));
    QVERIFY(w.FormManagement().IsSaved());
    QVERIFY(!w.btnSave->isEnabled());
    QCOMPARE(w.windowTitle(), QStringLiteral("Kavelin (%1)").arg(path));

    w.Band().SetCorners({0.2, 0.2, 0.8, 0.8});
    w.FormManagement().MarkModified();
    w.btnSaveClick();  // the file exists: written without a dialog
    QCOMPARE(int(user->fileRequests.size()), 2);
    QVERIFY(w.FormManagement().IsSaved());

    user->answers = {QMessageBox::Cancel, QMessageBox::Ok};
    w.btnNewProjectClick();  // asked although saved
    QCOMPARE(w.Layers().Count(), 1);
    w.btnNewProjectClick();
    QCOMPARE(user->messages[1].text, QStringLiteral("現在のデータを破棄し、プロジェクトを新規作成します。よろしいですか？"));
    QCOMPARE(w.Layers().Count(), 0);
    QCOMPARE(w.windowTitle(), QStringLiteral("Kavelin "));
    QCOMPARE(w.Band().GetCorners(), TfrmMain::DefaultCorners);
    QVERIFY(w.ProjectPath.isEmpty());
  }

  void failedSaveIsReportedAndKeepsTheProjectModified() {
    QTemporaryDir dir;
    TScriptedUser user;
    TfrmMain w(Quiet());
    AddItem(w, dir.path(), "a.jpg");
    w.FormManagement().MarkModified();
    const QString path = dir.path() + "/no-folder/p.kvj";
    user->fileAnswers = {path};
    w.btnSaveAsClick();
    QCOMPARE(user->messages.back().text, QStringLiteral("%1 に書き込めません").arg(path));
    QCOMPARE(user->messages.back().icon, QMessageBox::Critical);
    QVERIFY(!w.FormManagement().IsSaved());
    QCOMPARE(w.windowTitle(), QStringLiteral("Kavelin "));
  }

  void folderPickerLandsOnTheScreen() {
    const QRect screen(0, 0, 1280, 1024);
    QCOMPARE(PlaceOnScreen(screen, QSize(400, 300), 0, 500), QPoint(440, 362));  // a zero centres it
    QCOMPARE(PlaceOnScreen(screen, QSize(400, 300), 5000, 5000), QPoint(880, 724));
    QCOMPARE(PlaceOnScreen(screen, QSize(400, 300), -20, 10), QPoint(0, 10));
    TScriptedUser user;
    user->fileAnswers = {"/data/out"};
    QString chosen;
    QVERIFY(BrowseForFolder(QStringLiteral("出力先"), "/data", chosen));
    QCOMPARE(chosen, QStringLiteral("/data/out"));
    QVERIFY(!BrowseForFolder(QStringLiteral("出力先"), "/data", chosen));
    QVERIFY(chosen.isEmpty());
  }

  void mobileCommandsHiddenWithoutTheTools() {
    TScriptedUser user;
    TfrmMain w(Quiet());
    w.CheckMobileTools();
    QVERIFY(!w.FM9->isVisible());
    QVERIFY(!w.FS4->isVisible());
    QVERIFY(!w.spMobile->isVisible());
  }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
