/*
 * Runs the batch image converter's window on real JPEG files in temporary folders and checks the
 * list, the size field, the written images and the messages. Photo() makes the input, and
 * Convert() goes through a whole run: choose the output folder, accept the start question, wait
 * for the end. Dialog answers are queued in a TScriptedUser beforehand. The window reads its
 * settings when it is created and writes them when it goes, into the temporary folder that the
 * tests share, so what one test leaves set can be the next window's starting point.
 */
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <QInputMethodEvent>
#include <QTest>
#include <QTimer>

#include "Waits.h"
#include "ScriptedInteraction.h"
#include "batch/ui/PixlotteThread.h"
#include "batch/ui/uMainForm.h"
#include "common/ImageKit7.h"
#include "desktop/ui/ExecProgress.h"
#include "desktop/ui/SpinEdit.h"
#include "desktop/ui/ufrmProgressDialog.h"

using namespace kav;
using namespace kav::test;

class PixlotteTest : public QObject {
  Q_OBJECT

  QTemporaryDir temp_;  // the temporary folder, where the settings live

  // Writes a single-colour picture and returns its path. The data is JPEG whatever the name says,
  // so a file called a.png made here is a picture by name and a JPEG by content.
  static QString Photo(const QString& folder, const QString& name, int w, int h) {
    Bitmap24 bmp(w, h);
    bmp.Fill(90, 140, 200);
    const QString path = folder + "/" + name;
    IKJpegFileSave(path.toStdString(), IKDibFromBitmap(bmp), 90);
    return path;
  }

  // Returns false when the end is not signalled within the time limit. The folder list is
  // replaced, while answers that the caller has queued stay behind the Ok added here.
  static bool Convert(TfrmMainPixlotte& w, TScriptedInteraction& user, const QString& folder) {
    user.fileAnswers = {folder};
    w.btnFolderSelectClick();
    // The start question is the first one a run asks, so its Ok has to go in front of answers
    // queued for later questions.
    user.answers.push_front(QMessageBox::Ok);
    // Connected before the click, so that the signal cannot be missed.
    QSignalSpy done(&w, &TfrmMainPixlotte::conversionDone);
    w.btnGoClick();
    return done.wait(kav::test::kEventCapMs);
  }

 private slots:
  // Has to happen before the first window is made, as that already reads its settings from the
  // temporary folder.
  void initTestCase() { qputenv("TMPDIR", temp_.path().toUtf8()); }

  void theListRefusesSameNamesAndPreviewsTheFirst() {
    QTemporaryDir a, b;
    TScriptedUser user;
    TfrmMainPixlotte w;
    QCOMPARE(w.windowTitle(), QStringLiteral("画像ファイル一括変換ツール"));
    QVERIFY(!w.btnGo->isEnabled() && !w.lboxSelectFile->isEnabled());
    w.AddFiles({Photo(a.path(), "x.jpg", 1600, 1200), Photo(b.path(), "x.jpg", 40, 30)});  // empty list: both kept
    QCOMPARE(w.lboxSelectFile->count(), 2);
    QVERIFY(user->messages.empty());
    // The label shows the first entry of the list, not the 40 by 30 photo added after it.
    QCOMPARE(w.lblImgResolution->text(), QStringLiteral("幅1600 × 高さ1200"));
    w.AddFiles({Photo(b.path(), "y.jpg", 40, 30), b.path() + "/x.jpg"});
    QCOMPARE(w.lboxSelectFile->count(), 3);
    QCOMPARE(user->messages.back().text,
             QStringLiteral("登録できないファイルが2個ありました。同じ名前のファイルは登録できません。"));
    // Drops keep only the photo formats, in any letter case.
    QFile::copy(b.path() + "/y.jpg", b.path() + "/z.JPEG");
    // The filter goes by the ending: JPEG in capitals is accepted, and notes.txt is dropped.
    w.FilesDropped({b.path() + "/z.JPEG", b.path() + "/notes.txt"});
    QCOMPARE(w.lboxSelectFile->count(), 4);

    // Deleting asks; the last entry gone leaves the size label as it was.
    user->answers = {QMessageBox::Cancel, QMessageBox::Ok};
    // The two queued answers are used in turn: Cancel keeps the four entries, and after a new
    // selection Ok removes them.
    w.lboxSelectFile->selectAll();
    w.btnFileSelectDeleteClick();
    QCOMPARE(w.lboxSelectFile->count(), 4);
    w.lboxSelectFile->selectAll();
    w.btnFileSelectDeleteClick();
    QCOMPARE(w.lboxSelectFile->count(), 0);
    QVERIFY(!w.lboxSelectFile->isEnabled() && !w.btnFileSelectDelete->isEnabled());
    QCOMPARE(w.lblImgResolution->text(), QStringLiteral("幅1600 × 高さ1200"));
  }

  void theSizeFieldIsNormalisedWhenLeftOrEntered() {
    TScriptedUser user;
    TfrmMainPixlotte w;
    w.seditChangeValue->SetValue(0);
    // Text set from the program bypasses the checks on typing, so the field can hold what a user
    // could not enter. Leaving it keeps the digits before the first other character: 12+3 becomes
    // 12, not 15.
    w.seditChangeValue->findChild<QLineEdit*>()->setText("12+3");
    w.seditChangeValueExit();
    QCOMPARE(w.seditChangeValue->text(), QStringLiteral("12"));
    w.seditChangeValue->findChild<QLineEdit*>()->setText("99999");
    w.seditChangeValueKeyDown();  // normalised, then the start: no files yet
    // 99999 is cut down to 4000, the largest value the field takes.
    QCOMPARE(w.seditChangeValue->text(), QStringLiteral("4000"));
    QCOMPARE(user->messages.back().text, QStringLiteral("変換する対象ファイルを選択してください。"));
    // Full-width digits, typed or pasted, are the number they say.
    QLineEdit* field = w.seditChangeValue->findChild<QLineEdit*>();
    // The whole text is selected so that the committed digits replace it and are not added to it.
    field->selectAll();
    QInputMethodEvent typed;  // what an input method hands over when the user commits
    typed.setCommitString(QStringLiteral("８００"));
    QApplication::sendEvent(field, &typed);
    // The digits are already converted when they are committed, before the field is left.
    QCOMPARE(field->text(), QStringLiteral("800"));
    w.seditChangeValueExit();
    QCOMPARE(w.seditChangeValue->text(), QStringLiteral("800"));
    field->selectAll();
    field->insert(QStringLiteral("１２３４"));  // a paste goes through the same check
    QCOMPARE(w.seditChangeValue->Value(), 1234);
  }

  void aRunConvertsAndReportsWhatFailed() {
    QTemporaryDir in, out;
    TScriptedUser user;
    TfrmMainPixlotte w;
    w.show();
    w.AddFiles({Photo(in.path(), "big.jpg", 1024, 768), Photo(in.path(), "small.jpg", 200, 150)});
    w.seditChangeValue->SetValue(800);
    // With this box on, a photo smaller than the target is skipped rather than enlarged. small.jpg
    // is 200 wide against 800, so it is not written and counts as the one file in the message.
    w.cboxSizeGoCheck->setChecked(true);
    QVERIFY(Convert(w, *user, out.path()));
    QCOMPARE(user->messages.back().text, QStringLiteral("1ファイルの処理を失敗\n又は処理しませんでした"));
    ImageFileInfo info;
    QVERIFY(IKFileType((out.path() + "/big.jpg").toStdString(), info));
    QCOMPARE(info.width, 800);
    // The proportions are kept: 768 * 800 / 1024 = 600.
    QCOMPARE(info.height, 600);
    QVERIFY(!QFile::exists(out.path() + "/small.jpg"));
    QVERIFY(w.isVisible());

    w.rbtnImgHeight->setChecked(true);
    w.seditChangeValue->SetValue(500);
    // big.jpg is already in the output folder from the first run, so this run has to be allowed to
    // overwrite it.
    w.cboxSaveOver->setChecked(true);
    QVERIFY(Convert(w, *user, out.path()));
    QCOMPARE(user->messages.back().text, QStringLiteral("1ファイルの処理を失敗\n又は処理しませんでした"));
    QVERIFY(IKFileType((out.path() + "/big.jpg").toStdString(), info));
    // Now the height leads: 1024 * 500 / 768 = 666.67, which is rounded to 667. small.jpg, 150
    // high, is skipped again.
    QCOMPARE(info.width, 667);
    // Without the box the small photo is enlarged too, no file is left out, and the message
    // changes to the one for a complete run.
    w.cboxSizeGoCheck->setChecked(false);
    QVERIFY(Convert(w, *user, out.path()));
    QCOMPARE(user->messages.back().text, QStringLiteral("処理を完了しました"));
    QCOMPARE(user->messages.back().caption, QStringLiteral("完了"));
  }

  // Output folder = the photos' folder with overwrite on: a question that names
  // the originals; only Yes replaces them.
  void theOriginalsAreReplacedOnlyAfterAQuestionNamingThem() {
    QTemporaryDir in;
    TScriptedUser user;
    TfrmMainPixlotte w;
    w.show();
    const QString a = Photo(in.path(), "a.jpg", 1024, 768);
    w.AddFiles({a});
    w.rbtnImgWidth->setChecked(true);
    w.seditChangeValue->SetValue(400);
    w.cboxSaveOver->setChecked(true);
    const QFileInfo before(a);
    // The size is read now because QFileInfo may fetch it only when asked. Read later, it could be
    // that of a replaced file.
    const qint64 size = before.size();
    user->answers = {QMessageBox::No};
    user->fileAnswers = {in.path()};
    w.btnFolderSelectClick();
    user->answers.push_front(QMessageBox::Ok);  // the start question
    w.btnGoClick();
    QVERIFY(w.isVisible());  // nothing started: the window hides while it converts
    QVERIFY(user->messages.back().text.contains(QStringLiteral("元の写真を置き換えますか？")));
    QVERIFY(user->messages.back().text.contains(a));
    QCOMPARE(QFileInfo(a).size(), size);

    // The output folder is still chosen from the first attempt, so only the two questions need
    // answers: the start, then the replacement.
    user->answers = {QMessageBox::Ok, QMessageBox::Yes};
    QSignalSpy done(&w, &TfrmMainPixlotte::conversionDone);
    w.btnGoClick();
    QVERIFY(done.wait(kav::test::kEventCapMs));
    ImageFileInfo info;
    QVERIFY(IKFileType(a.toStdString(), info));
    QCOMPARE(user->messages.back().text, QStringLiteral("処理を完了しました"));
    QCOMPARE(info.width, 400);  // the user said so, knowing
  }

  void cancelFinishesTheCurrentFileAndSaysNothing() {
    QTemporaryDir in, out;
    TScriptedUser user;
    TfrmMainPixlotte w;
    w.show();
    QStringList files;
    for (int i = 0; i < 10; ++i) files << Photo(in.path(), QStringLiteral("f%1.jpg").arg(i), 300, 200);
    w.AddFiles(files);
    w.seditChangeValue->SetValue(100);
    // The user presses cancel as the third file ends: the fourth is not converted.
    // Hooked to the bar itself, which the worker moves while it waits: deterministic.
    QTimer poll;
    // Convert() blocks in its wait, and the progress dialog exists only during that time. The
    // timer runs in the same event loop and looks for the dialog until it is visible.
    connect(&poll, &QTimer::timeout, [&] {
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TfrmProgressDialog*>(top); d && d->isVisible()) {
          // The dialog is the connection's context object, so the connection ends with it. The
          // value runs one ahead of the finished files: 4 is reached when f0, f1 and f2 are done,
          // so f3 must not exist afterwards.
          connect(d->pbarMain, &QProgressBar::valueChanged, d, [d](int value) {
            if (value == 4) QTest::mouseClick(d->btnCancel, Qt::LeftButton);
          });
          // Stops the search once the dialog is found; otherwise each tick would connect another
          // click.
          poll.stop();
        }
    });
    poll.start(1);
    const int before = int(user->messages.size());
    QVERIFY(Convert(w, *user, out.path()));
    QCOMPARE(int(user->messages.size()), before + 1);  // the start question only
    QVERIFY(QFile::exists(out.path() + "/f2.jpg"));
    QVERIFY(!QFile::exists(out.path() + "/f3.jpg"));
    QVERIFY(w.isVisible());
  }

  void settingsAreReadAtCreationAndWrittenAtTheEnd() {
    TScriptedUser user;
    QTemporaryDir out;
    {
      TfrmMainPixlotte w;
      // Depends on the order of the tests: no test before this one changes the quality, so the
      // shared settings still give 75.
      QCOMPARE(w.seditQuality->Value(), 75);
      w.rbtnImgHeight->setChecked(true);
      w.seditChangeValue->SetValue(640);
      w.seditQuality->SetValue(88);
      w.cboxSaveOver->setChecked(false);
      user->fileAnswers = {out.path()};
      w.btnFolderSelectClick();
    }
    // The first window was destroyed at the end of the block, which wrote the settings that this
    // one reads.
    TfrmMainPixlotte again;
    QVERIFY(again.rbtnImgHeight->isChecked());
    QCOMPARE(again.seditChangeValue->text(), QStringLiteral("640"));
    QCOMPARE(again.seditQuality->Value(), 88);
    QVERIFY(!again.cboxSaveOver->isChecked());
    // The last output folder stands ready, and its dialog opens there.
    QCOMPARE(again.edtSaveFolder->text(), out.path());
    QVERIFY(again.btnGo->isEnabled());
    again.btnFolderSelectClick();
    QCOMPARE(user->fileRequests.back().folder, out.path());
  }

  // A dropped folder adds the pictures inside it, in name order; the status
  // bar says at once what is being added, and what was.
  void aDroppedFolderAddsItsPictures() {
    QTemporaryDir a;
    TScriptedUser user;
    TfrmMainPixlotte w;
    QDir(a.path()).mkdir("写真 $(x)");
    const QString folder = a.path() + "/写真 $(x)";
    // The files are created in the order b, a, c, so a list that starts with a.png must have been
    // sorted.
    for (const char* name : {"b.jpg", "a.png", "c.JPG"}) Photo(folder, name, 40, 30);
    // The copy has the content of a picture but not the name of one. It is left out below, so the
    // name decides.
    QFile::copy(folder + "/a.png", folder + "/notes.txt");
    QDir(folder).mkdir("inner.jpg");  // a folder named like a picture is no picture
    QStringList shown;
    // The text shown during the adding has been replaced by the time FilesDropped() returns, so it
    // can be caught only through the signal.
    QObject::connect(w.statusBar(), &QStatusBar::messageChanged, [&](const QString& m) { shown << m; });
    w.FilesDropped({folder, Photo(a.path(), "d.jpg", 40, 30)});
    // Three pictures from the folder and d.jpg; the folder's pictures take its place in the drop,
    // ahead of d.jpg.
    QCOMPARE(w.lboxSelectFile->count(), 4);
    QCOMPARE(w.lboxSelectFile->item(0)->text(), folder + "/a.png");
    QCOMPARE(w.lboxSelectFile->item(2)->text(), folder + "/c.JPG");
    QCOMPARE(w.lboxSelectFile->item(3)->text(), a.path() + "/d.jpg");
    QVERIFY(shown.contains(QStringLiteral("4個の画像ファイルを追加しています…")));
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("4個の画像ファイルを追加しました"));
    w.FilesDropped({folder + "/notes.txt"});
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("追加できる画像ファイルがありませんでした"));
  }

  // The progress window is wide enough for its title with the program's name.
  void theProgressTitleFits() {
    TScriptedUser user;
    QApplication::setApplicationDisplayName(QStringLiteral("画像ファイル一括変換"));  // as the program names itself
    QWidget owner;
    TProgBarCtl progress(&owner);
    progress.Init(QStringLiteral("処理中です　しばらくお待ちください"), QStringLiteral("画像処理中..."), 0, 3);
    TfrmProgressDialog* d = progress.Progress().Dialog();
    QFont bold = QApplication::font();
    bold.setBold(true);
    // Puts together the title as a desktop may show it, where Qt adds the application's display
    // name. The width is measured in bold, which takes more room than the normal font.
    const QString shown = d->windowTitle() + QStringLiteral(" — ") + QGuiApplication::applicationDisplayName();
    QVERIFY(d->width() >= QFontMetrics(bold).horizontalAdvance(shown) + 100);
    // QRect::right() is the last pixel inside, so this leaves a margin of 8: in a dialog 400 wide
    // the bar ends at pixel 391, and 392 to 399 stay free.
    QCOMPARE(d->pbarMain->geometry().right(), d->width() - 9);
  }
};

QTEST_MAIN(PixlotteTest)
#include "PixlotteTest.moc"
