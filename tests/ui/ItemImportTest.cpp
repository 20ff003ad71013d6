#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QToolButton>
#include <QSignalSpy>
#include <QTest>

#include "Waits.h"
#include "ScriptedInteraction.h"
#include "UiFixtures.h"
#include "desktop/ui/ufrmProgressDialog.h"

using namespace kav;
using namespace kav::test;

class ItemImportTest : public QObject {
  Q_OBJECT

  // Chooses the files in the add-photos dialog and waits for the import.
  bool AddThroughDialog(TfrmMain& w, TScriptedInteraction& user, const QStringList& files) {
    // The spy has to exist before the click, or the end of a quick import could be missed.
    QSignalSpy done(&w, &TfrmMain::itemImportDone);
    // Several files travel as one answer, joined by "|", so no file name here may contain that
    // character.
    user.fileAnswers = {files.join('|')};
    w.btnLayerNewClick();
    return done.wait(kav::test::kEventCapMs);
  }

 private slots:
  void initTestCase() { QVERIFY(IsolateUserFolder()); }

  void photosOfAnEmptyProjectAreAddedInNameOrder() {
    QTemporaryDir dir;
    TScriptedUser user;
    TfrmMain w(QuietOptions());
    const QStringList files{MakePhoto(dir.path(), "b.jpg", 60, 40), MakePhoto(dir.path(), "A.jpg", 60, 40),
                            MakePhoto(dir.path(), "c.jpg", 60, 40)};
    QVERIFY(AddThroughDialog(w, *user, files));
    QCOMPARE(user->fileRequests.back().title, QStringLiteral("プロジェクトに追加する画像ファイルを選択してください"));
    QCOMPARE(ItemNames(w), (QStringList{"A.jpg", "b.jpg", "c.jpg"}));
    QCOMPARE(w.Project().Layers().ActiveItem()->Name(), std::string("A.jpg"));
    QVERIFY(!w.Project().IsSaved());
    QVERIFY(w.btnNewProject->isEnabled());
    QVERIFY(w.isEnabled());  // the progress window gave the window back
  }

  // A folder of row folders: each subfolder (in the order its name reads, row2
  // before row10) is a row, its photos by name; the rows are the project's
  // once all are in, and a photo moves to the row before or after by a swap.
  // Rows of unequal counts, or the same name twice, are refused before anything is read.
  void rowFoldersAddARowEachAndPhotosMoveBetweenRows() {
    TScriptedUser user;
    QTemporaryDir dir;
    TfrmMain w(QuietOptions());
    const QString shoot = dir.path() + "/撮影 $(x)";
    for (const char* row : {"row10", "row2"}) QDir().mkpath(shoot + "/" + row);
    QDir().mkpath(shoot + "/empty");
    for (const char* name : {"b10.png", "b2.png"}) MakePhoto(shoot + "/row10", name, 60, 40);
    for (const char* name : {"a2.png", "a1.png"}) MakePhoto(shoot + "/row2", name, 60, 40);
    QSignalSpy done(&w, &TfrmMain::itemImportDone);
    user->fileAnswers = {shoot};
    w.LMRowFolders->trigger();
    QVERIFY(done.wait(kav::test::kEventCapMs));
    QCOMPARE(ItemNames(w), (QStringList{"a1.png", "a2.png", "b2.png", "b10.png"}));
    QCOMPARE(w.Project().State().rowCount, 2);
    QCOMPARE(w.WM7->text(), QStringLiteral("元に戻す（段の数）(&Z)"));

    w.Project().Layers().SetActiveIndex(1);
    w.LMRowNext->trigger();
    QCOMPARE(ItemNames(w), (QStringList{"a1.png", "b10.png", "b2.png", "a2.png"}));
    QCOMPARE(QString::fromStdString(w.Project().Layers().ActiveItem()->Name()), QStringLiteral("a2.png"));
    const int beeps = user->beeps;
    w.LMRowNext->trigger();  // already the last row
    QCOMPARE(user->beeps, beeps + 1);
    w.LMRowPrev->trigger();
    QCOMPARE(ItemNames(w), (QStringList{"a1.png", "a2.png", "b2.png", "b10.png"}));

    // Refused, naming why; nothing is added.
    MakePhoto(shoot + "/row2", "a3.png", 60, 40);
    user->fileAnswers = {shoot};
    w.LMRowFolders->trigger();
    QVERIFY(user->messages.back().text.startsWith(QStringLiteral("段ごとの写真の枚数が違います")));
    const QString again = dir.path() + "/again";
    QDir().mkpath(again + "/r1");
    QDir().mkpath(again + "/r2");
    MakePhoto(again + "/r1", "a1.png", 60, 40);
    MakePhoto(again + "/r1", "c.png", 60, 40);
    MakePhoto(again + "/r2", "d.png", 60, 40);
    MakePhoto(again + "/r2", "e.png", 60, 40);
    user->fileAnswers = {again};
    w.LMRowFolders->trigger();
    QCOMPARE(user->messages.back().text, QStringLiteral("同じ名前の写真「a1.png」が複数あります。名前を変えてから追加してください。"));
    QCOMPARE(w.Project().Layers().Count(), 4);
  }

  void photosGoRightAfterTheActiveItem() {
    QTemporaryDir dir;
    TScriptedUser user;
    TfrmMain w(QuietOptions());
    QStringList first;
    for (const char* n : {"p0.png", "p1.png", "p2.png", "p3.png"}) first << MakePhoto(dir.path(), n, 30, 20);
    QVERIFY(ImportAndWait(w, first));
    w.Project().Layers().SetActiveIndex(1);
    QVERIFY(AddThroughDialog(w, *user, {MakePhoto(dir.path(), "y.png", 30, 20), MakePhoto(dir.path(), "x.png", 30, 20)}));
    QCOMPARE(ItemNames(w), (QStringList{"p0.png", "p1.png", "x.png", "y.png", "p2.png", "p3.png"}));
    QCOMPARE(w.Project().Layers().ActiveItem()->Name(), std::string("p1.png"));
  }

  // Every photo format the imaging layer reads, in any letter case, through the dialog too.
  void everyPhotoFormatIsTaken() {
    QTemporaryDir dir;
    TScriptedUser user;
    TfrmMain w(QuietOptions());
    QStringList files;
    for (const char* name : {"a.jpeg", "b.JPEG", "c.tiff", "d.WebP", "e.Tif"}) files << MakePhoto(dir.path(), name, 30, 20);
    QVERIFY(AddThroughDialog(w, *user, files));
    QCOMPARE(w.Project().Layers().Count(), 5);
    QVERIFY(user->messages.empty());
    for (const char* pattern : {"*.jpeg", "*.JPEG", "*.tiff", "*.webp", "*.JPG"})
      QVERIFY2(user->fileRequests.back().filter.contains(pattern), pattern);
  }

  void duplicateNamesAreRefusedAndCountedNonImagesSkipped() {
    QTemporaryDir dir, other;
    TScriptedUser user;
    TfrmMain w(QuietOptions());
    QVERIFY(ImportAndWait(w, {MakePhoto(dir.path(), "a.png", 30, 20), MakePhoto(dir.path(), "b.png", 30, 20)}));
    QFile text(dir.path() + "/notes.txt");
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.close();
    QVERIFY(ImportAndWait(w, {MakePhoto(other.path(), "a.png", 30, 20), MakePhoto(other.path(), "b.png", 30, 20),
                              dir.path() + "/notes.txt"}));
    QCOMPARE(w.Project().Layers().Count(), 2);
    QCOMPARE(int(user->messages.size()), 2);
    QVERIFY(user->messages[0].text.endsWith(QStringLiteral("\n\nnotes.txt")));  // not a photo: named
    QCOMPARE(user->messages[1].text,
             QStringLiteral("登録できなかったファイルが2個ありました。\n同一ファイル名などのアイテムは登録出来ません。"));
    QCOMPARE(user->messages[1].icon, QMessageBox::Warning);
    QCOMPARE(user->beeps, 2);
  }

  void cancelKeepsWhatWasAddedSoFar() {
    QTemporaryDir dir;
    TScriptedUser user;
    TfrmMain w(QuietOptions());
    QStringList files;
    for (int i = 0; i < 10; ++i) files << MakePhoto(dir.path(), QStringLiteral("f%1.png").arg(i), 20, 20);
    int added = 0;
    auto watch = w.Project().Layers().SubscribeChanges("test", [&](TLayerManagement& layers) {
      if (layers.Count() == 5 && added++ == 0) {
        // The user presses cancel while the fifth photo is being added.
        for (QWidget* top : QApplication::topLevelWidgets())
          if (auto* dialog = qobject_cast<TfrmProgressDialog*>(top); dialog && dialog->isVisible())
            QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
      }
    });
    QVERIFY(ImportAndWait(w, files));
    QCOMPARE(w.Project().Layers().Count(), 5);
    watch.Reset();
  }

  void closingDuringAnImportStopsItThenCloses() {
    QTemporaryDir dir;
    TScriptedUser user;
    TfrmMain w(QuietOptions());
    w.show();
    QStringList files;
    for (int i = 0; i < 10; ++i) files << MakePhoto(dir.path(), QStringLiteral("f%1.png").arg(i), 20, 20);
    QSignalSpy done(&w, &TfrmMain::itemImportDone);
    w.StartItemImport(files, false);
    QVERIFY(!w.close());  // refused while the worker runs; the import is cancelled
    QVERIFY(done.wait(kav::test::kEventCapMs));
    QVERIFY(w.Project().Layers().Count() < 10);
    user->answers = {QMessageBox::No};  // do not save
    KAV_TRY_VERIFY(!w.isVisible());
    QCOMPARE(user->messages.back().text, QStringLiteral("プロジェクトデータが保存されていません。保存しますか？"));
  }

  void firstPhotoSetsTheWorkScale() {
    QTemporaryDir dir;
    TScriptedUser user;
    TfrmMain w(QuietOptions());
    QVERIFY(ImportAndWait(w, {MakePhoto(dir.path(), "big.png", 2400, 1600), MakePhoto(dir.path(), "sq.png", 800, 800)}));
    QCOMPARE(w.Project().Layers().GetWorkScale(), 0.25);
    QCOMPARE(w.Project().Layers().GetItem(0)->DisplayBitmap()->Width(), 600);
    QCOMPARE(w.Project().Layers().GetItem(0)->DisplayBitmap()->Height(), 400);
    QCOMPARE(w.Project().Layers().GetItem(1)->DisplayBitmap()->Width(), 200);
  }

  void destroyingTheWindowDuringAnImportEndsItFirst() {
    QTemporaryDir dir;
    TScriptedUser user;
    QStringList files;
    for (int i = 0; i < 10; ++i) files << MakePhoto(dir.path(), QStringLiteral("f%1.png").arg(i), 20, 20);
    // The same name twice: the end of the import would ask about it, but not for a window going away.
    files << MakePhoto(dir.path(), "f0.png", 20, 20);
    auto* w = new TfrmMain(QuietOptions());
    w->show();
    w->StartItemImport(files, false);
    KAV_TRY_VERIFY(ShownProgress());
    KAV_TRY_VERIFY(w->Project().Layers().Count() >= 2);  // a few photos in; the pause between photos keeps it going
    QVERIFY(ShownProgress());  // still importing
    delete w;
    QVERIFY(user->messages.empty());
    // Whatever the worker had posted is gone with the window; nothing runs afterwards.
    QCoreApplication::processEvents();
    QTest::qWait(50);
  }

  void aCancelBeforeTheFirstPhotoImportsNothing() {
    QTemporaryDir dir;
    TScriptedUser user;
    TfrmMain w(QuietOptions());
    QSignalSpy done(&w, &TfrmMain::itemImportDone);
    // キャンセル pressed the moment the progress window shows, before any photo.
    TPressCancelOnShow press;
    w.StartItemImport({MakePhoto(dir.path(), "a.png", 20, 20), MakePhoto(dir.path(), "b.png", 20, 20)}, false);
    QVERIFY(done.wait(kav::test::kEventCapMs));
    QVERIFY(press.pressed);
    QCOMPARE(w.Project().Layers().Count(), 0);
  }
};

QTEST_MAIN(ItemImportTest)
#include "ItemImportTest.moc"
