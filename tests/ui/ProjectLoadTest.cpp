/*
 * Opens project files through the main window's own open command and checks what it leaves behind:
 * photos, offsets, guides, title, saved flag and messages. Each test writes its project and photos
 * into a temporary folder, queues the replies a scripted user will give to dialogs and questions,
 * then clicks open. Loading goes on after the click returns, so the tests wait for
 * projectLoadDone, or for the window's deletion, before they check anything. That signal marks the
 * end of a load, not its success: abandoned and refused loads send it too.
 */
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include "Waits.h"
#include "ScriptedInteraction.h"
#include "UiFixtures.h"
#include "editor/items/ui/uflmLayerItem.h"
#include "editor/items/ui/uflmLayerList.h"

using namespace kav;
using namespace kav::test;

class ProjectLoadTest : public QObject {
  Q_OBJECT

  static bool OpenAndWait(TfrmMain& w, TScriptedInteraction& user, const QString& path) {
    // The spy must exist before the click, and wait() counts only signals that arrive after it
    // starts. A true result therefore also means the load did not finish inside
    // btnProjectOpenClick.
    QSignalSpy done(&w, &TfrmMain::projectLoadDone);
    // Goes in front, so that replies a test has already queued stay for the photo dialogs that
    // follow. With none queued, those dialogs count as cancelled.
    user.fileAnswers.push_front(path);
    w.btnProjectOpenClick();
    return done.wait(kav::test::kEventCapMs);
  }

  // A file that can't be opened gives the same empty array as an empty file, so a comparison of
  // two results needs a separate check that there is content.
  static QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  static void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // On failure QVERIFY returns from this helper only; the test is marked failed but its body
    // runs on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }

  // p.kvj in `folder`, naming `count` photos of w × h made there.
  static void WriteProjectOfPhotos(const QString& folder, int count, int w, int h) {
    // Sections are numbered from 0, so a count of 8 gives projectItem0 to projectItem7.
    QByteArray text = "[project]\r\nitemCount=" + QByteArray::number(count) + "\r\n";
    for (int i = 0; i < count; ++i)
      text += QStringLiteral("[projectItem%1]\r\nname=%2\r\n")
                  .arg(i)
                  .arg(MakePhoto(folder, QStringLiteral("f%1.png").arg(i), w, h))
                  .toUtf8();
    WriteFile(folder + "/p.kvj", text);
  }

 private slots:
  void initTestCase() { QVERIFY(IsolateUserFolder()); }

  void savedClosedAndOpenedAgainGivesTheSameFile() {
    QTemporaryDir dir;
    TScriptedUser user;
    const QString project = dir.path() + "/回転 $(x).kvj";
    {
      // This window is destroyed before the second one opens the file, so the values checked below
      // can only come from disk.
      TfrmMain w(QuietOptions());
      QVERIFY(ImportAndWait(w, {MakePhoto(dir.path(), "a.png", 300, 200), MakePhoto(dir.path(), "b.png", 300, 200)}));
      w.Project().Layers().GetItem(1)->SetOffset({-12, 7});
      w.Project().Guides().Add(GuideHorizontal, 0.375);
      w.Project().SetCorners({0.1, 0.2, 0.7, 0.9});
      w.btnLayerRotate1Click();
      user->fileAnswers = {project};
      w.btnSaveAsClick();
      QVERIFY(w.Project().IsSaved());
    }
    const QByteArray saved = Bytes(project);
    QVERIFY(saved.contains("itemRotate=9000"));

    TfrmMain w(QuietOptions());
    QVERIFY(OpenAndWait(w, *user, project));
    QCOMPARE(ItemNames(w), (QStringList{"a.png", "b.png"}));
    QCOMPARE(w.Project().Layers().GetItem(1)->Offset(), (TPoint{-12, 7}));
    // 9000 stands for a quarter turn, so the unit is a hundredth of a degree. A 300 × 200 photo
    // turned this way is 200 wide, which shows that the bitmap was turned and not just the number
    // read.
    QCOMPARE(w.Project().Rotation(), 9000);
    QCOMPARE(w.Project().Layers().GetItem(0)->DisplayBitmap()->Width(), 200);  // turned a quarter after loading
    QCOMPARE(w.Project().Guides().Count(), 1);
    QCOMPARE(w.Project().Corners(), (TBandCorners{0.1, 0.2, 0.7, 0.9}));
    QCOMPARE(w.windowTitle(), QStringLiteral("Kavelin (%1)").arg(project));
    QVERIFY(w.Project().IsSaved());
    QVERIFY(w.isEnabled());

    // Marks the project modified without changing its content, so the second save has to reproduce
    // the first byte for byte.
    w.Project().SetSaved(false);
    w.btnSaveClick();  // straight over the opened file
    QCOMPARE(Bytes(project), saved);
    QVERIFY(user->messages.empty());
  }

  void missingPhotosAreFoundThroughTheSearchFolder() {
    QTemporaryDir dir;
    TScriptedUser user;
    QDir().mkpath(dir.path() + "/moved");
    for (const char* n : {"p0.png", "p1.png", "p2.png"}) MakePhoto(dir.path() + "/moved", n, 60, 40);
    // Written on Windows: code page 932, CR LF, and paths of that machine.
    QByteArray text = "[project]\r\nitemCount=4\r\n";
    // Raw bytes that are not valid UTF-8. The backslash has to count as a separator here too,
    // since the dialog title checked below holds just p0.png.
    text += "[projectItem0]\r\nname=C:\\\x8E\xCA\x90^\\p0.png\r\nx=2\r\n";
    text += "[projectItem1]\r\nname=\r\n";  // an empty entry still counts as a step
    text += "[projectItem2]\r\nname=C:\\\x8E\xCA\x90^\\p1.png\r\n";
    text += "[projectItem3]\r\nname=D:\\other\\p2.png\r\n";
    const QString project = dir.path() + "/win.kvj";
    WriteFile(project, text);

    TfrmMain w(QuietOptions());
    // Taken in order: the project, then the new place of p0.png. Yes makes that folder the search
    // folder, where p1.png and p2.png are found by file name although their stored folders differ.
    user->fileAnswers = {project, dir.path() + "/moved/p0.png"};
    user->answers = {QMessageBox::Yes};
    QSignalSpy done(&w, &TfrmMain::projectLoadDone);
    w.btnProjectOpenClick();
    QVERIFY(done.wait(kav::test::kEventCapMs));
    QCOMPARE(ItemNames(w), (QStringList{"p0.png", "p1.png", "p2.png"}));
    QCOMPARE(w.Project().Layers().GetItem(0)->Offset(), (TPoint{2, 0}));
    QCOMPARE(int(user->fileRequests.size()), 2);  // the project, then the first photo only
    QCOMPARE(user->fileRequests[1].title, QStringLiteral("p0.pngが見つかりません。適切なファイルを指示してください。"));
    QCOMPARE(int(user->messages.size()), 1);
    QCOMPARE(user->messages[0].text, QStringLiteral("以後の画像ファイルも同じフォルダから検索しますか？"));
    QCOMPARE(user->messages[0].icon, QMessageBox::NoIcon);
    QVERIFY(!w.Project().IsSaved());  // the paths now differ from the file
  }

  void answeringNoAsksForEveryMissingPhotoButNotAboutTheLast() {
    QTemporaryDir dir;
    TScriptedUser user;
    QDir().mkpath(dir.path() + "/moved");
    const QString a = MakePhoto(dir.path() + "/moved", "a.png", 30, 20);
    const QString b = MakePhoto(dir.path() + "/moved", "b.png", 30, 20);
    WriteFile(dir.path() + "/p.kvj", "[project]\r\nitemCount=2\r\n[projectItem0]\r\nname=/gone/a.png\r\n"
                                     "[projectItem1]\r\nname=/gone/b.png\r\n");
    TfrmMain w(QuietOptions());
    user->fileAnswers = {dir.path() + "/p.kvj", a, b};
    // A second question would also be answered without this list, so the message count below is
    // what catches it.
    user->answers = {QMessageBox::No};
    QSignalSpy done(&w, &TfrmMain::projectLoadDone);
    w.btnProjectOpenClick();
    QVERIFY(done.wait(kav::test::kEventCapMs));
    QCOMPARE(w.Project().Layers().Count(), 2);
    QCOMPARE(int(user->messages.size()), 1);  // asked once: the last photo asks nothing
    QVERIFY(!w.Project().IsSaved());   // the last pick set the search folder
  }

  void givingUpOnAMissingPhotoLeavesANewProject() {
    QTemporaryDir dir;
    TScriptedUser user;
    // A photo that exists comes before the missing one, and the file also holds a guide. The zero
    // counts below thus show that the usable parts are dropped as well.
    const QString here = MakePhoto(dir.path(), "here.png", 30, 20);
    WriteFile(dir.path() + "/p.kvj", "[project]\r\nitemCount=2\r\n[projectItem0]\r\nname=" + here.toUtf8() +
                                         "\r\n[projectItem1]\r\nname=/gone/b.png\r\n[guideLine]\r\ncount=1\r\n"
                                         "[guideItem0]\r\ntype=1\r\nscale=0.5\r\n");
    TfrmMain w(QuietOptions());
    QVERIFY(OpenAndWait(w, *user, dir.path() + "/p.kvj"));  // the photo dialog is cancelled
    QCOMPARE(w.Project().Layers().Count(), 0);
    QCOMPARE(w.Project().Guides().Count(), 0);
    QCOMPARE(w.windowTitle(), QStringLiteral("Kavelin "));
    QVERIFY(w.Project().IsSaved());
    QVERIFY(ProjectPath(w).isEmpty());
    QVERIFY(w.isEnabled());
  }

  void duplicatesAndUnreadablePhotos() {
    QTemporaryDir dir;
    TScriptedUser user;
    QDir().mkpath(dir.path() + "/other");
    const QString a = MakePhoto(dir.path(), "a.png", 30, 20);
    // Same file name in another folder: duplicates are told by name, not by full path.
    const QString a2 = MakePhoto(dir.path() + "/other", "a.png", 30, 20);
    const QString empty = dir.path() + "/empty.jpg";
    // The file exists but holds nothing, so no search dialog opens for it. It still gets a row,
    // with a broken preview.
    WriteFile(empty, "");
    WriteFile(dir.path() + "/p.kvj", "[project]\r\nitemCount=3\r\n[projectItem0]\r\nname=" + a.toUtf8() +
                                         "\r\n[projectItem1]\r\nname=" + a2.toUtf8() + "\r\n[projectItem2]\r\nname=" +
                                         empty.toUtf8() + "\r\n");
    TfrmMain w(QuietOptions());
    QVERIFY(OpenAndWait(w, *user, dir.path() + "/p.kvj"));
    QCOMPARE(ItemNames(w), (QStringList{"a.png", "empty.jpg"}));  // the second a.png is skipped silently
    QCOMPARE(int(user->messages.size()), 1);
    QVERIFY(user->messages[0].text.contains(QStringLiteral("\n\nempty.jpg (")));  // named with the reason
    QVERIFY(user->messages[0].text.endsWith(QStringLiteral(")")));
    QVERIFY(!w.flmLayer->Row(0)->findChild<QLabel*>("imgPreview")->property("broken").toBool());
    QVERIFY(w.flmLayer->Row(1)->findChild<QLabel*>("imgPreview")->property("broken").toBool());
  }

  // A pipe or a folder named like a project is refused with a message naming
  // why, never waited on: the window stays usable and can be closed.
  void somethingThatIsNoProjectFileIsRefusedNotWaitedOn() {
    QTemporaryDir dir;
    TScriptedUser user;
    // Opening a pipe for reading normally blocks until something opens it for writing, and nothing
    // does here.
    QCOMPARE(::mkfifo(QFile::encodeName(dir.path() + "/pipe.kvj").constData(), 0600), 0);
    QVERIFY(QDir().mkpath(dir.path() + "/folder.kvj"));
    TfrmMain w(QuietOptions());
    for (const char* name : {"pipe.kvj", "folder.kvj"}) {
      // The window is reused, so the count must start again from zero. The second pass also shows
      // that a refusal leaves it able to open another file.
      user->messages.clear();
      QVERIFY2(OpenAndWait(w, *user, dir.path() + "/" + name), name);
      QCOMPARE(int(user->messages.size()), 1);
      QVERIFY2(user->messages[0].text.contains("not a project file"), qPrintable(user->messages[0].text));
      QCOMPARE(w.Project().Layers().Count(), 0);
      QVERIFY(w.isEnabled());
    }
  }

  void cancellingTheProgressLeavesANewProject() {
    QTemporaryDir dir;
    TScriptedUser user;
    WriteProjectOfPhotos(dir.path(), 8, 20, 20);
    TfrmMain w(QuietOptions());
    QSignalSpy done(&w, &TfrmMain::projectLoadDone);
    user->fileAnswers = {dir.path() + "/p.kvj"};
    // The user presses cancel while the first photo is being added.
    auto watch = w.Project().Layers().SubscribeChanges("test", [&](TLayerManagement& layers) {
      // Clicking from the change notification ties the cancel to the first of eight photos instead
      // of to a delay. The count drops back to 0 afterwards.
      if (TfrmProgressDialog* progress = ShownProgress(); progress && layers.Count() == 1) progress->btnCancel->click();
    });
    w.btnProjectOpenClick();
    QVERIFY(done.wait(kav::test::kEventCapMs));
    watch.Reset();
    QCOMPARE(w.Project().Layers().Count(), 0);
    QVERIFY(ProjectPath(w).isEmpty());
    QCOMPARE(w.windowTitle(), QStringLiteral("Kavelin "));
  }

  void destroyingTheWindowDuringALoadEndsItFirst() {
    QTemporaryDir dir;
    TScriptedUser user;
    // Twenty larger photos keep the load busy well past the second one, where the window is
    // deleted.
    WriteProjectOfPhotos(dir.path(), 20, 400, 300);
    auto* w = new TfrmMain(QuietOptions());
    w->show();
    user->fileAnswers = {dir.path() + "/p.kvj"};
    bool runningAtDelete = false;
    auto watch = w->Project().Layers().SubscribeChanges("test", [&](TLayerManagement& layers) {
      // Deleting the window right here would destroy the layer list in the middle of its own
      // notification, hence the zero timer.
      if (layers.Count() != 2) return;
      // Once the window's own event handling is done, while the worker still has photos to go.
      QTimer::singleShot(0, [&] {
        // Has to be read before the delete; it proves that the load was really interrupted and had
        // not just finished.
        runningAtDelete = ShownProgress() != nullptr;  // the load's progress window still up
        delete w;
        w = nullptr;
      });
    });
    w->btnProjectOpenClick();
    KAV_TRY_VERIFY(!w);
    QVERIFY(runningAtDelete);
    QVERIFY(user->messages.empty());
    // Runs the event loop a little longer, so that anything the load left queued is delivered
    // while the test can still fail on it.
    QTest::qWait(50);
  }
};

QTEST_MAIN(ProjectLoadTest)
#include "ProjectLoadTest.moc"
