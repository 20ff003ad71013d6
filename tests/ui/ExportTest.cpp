/*
 * Runs the export commands of a main window from the click to the file on disk, with a scripted
 * user in place of a person. A test sets dialogScript and fileAnswers first, then triggers the
 * command and waits for exportDone, whose first argument tells success. What the user was asked
 * and told is then read from the script's records, and the written movie is read back. Failure,
 * refusal, cancelling and closing the window are checked for what they leave on disk as well as
 * for what they say.
 */
#include <QApplication>
#include <QLabel>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>

#include "Waits.h"
#include "ScriptedInteraction.h"
#include "UiFixtures.h"
#include "common/appUtil.h"
#include "desktop/ui/ExecProgress.h"
#include "desktop/ui/ufrmProgressDialog.h"
#include "editor/export/ui/ExportCommands.h"
#include "editor/export/ui/ufrmMobilePreview.h"
#include "editor/export/ui/ufrmSwfExportDialog.h"
#include "editor/export/ui/ufrmTemplate.h"
#include "editor/items/ui/uflmLayerList.h"
#include "swf/SwfReader.h"

using namespace kav;
using namespace kav::test;

class ExportTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  // The user types `text` into the width field and presses Enter.
  static bool TypeAndEnter(QDialog& dialog, const QString& text) {
    // The cast is unchecked, so a script may call this for the size dialog only; scripts that can
    // meet other dialogs test for them first.
    auto* size = static_cast<TfrmSwfExportDialog*>(&dialog);
    QLineEdit* field = size->edtSwfWidth->findChild<QLineEdit*>();
    // With the old width selected the keys replace it; otherwise "120" would be added to the
    // digits already there.
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(size->edtSwfWidth, Qt::Key_Return);
    // The scripts hand this on as their own answer, so a width that was not accepted counts as a
    // cancelled dialog.
    return size->IsAccepted();
  }

 private slots:
  // Must come before any window is made: the tests below store settings and even delete the
  // settings file, which must not be the user's own.
  void initTestCase() { QVERIFY(IsolateUserFolder()); }

  void theSizeDialogKeepsWhatIsTypedAndItsLastWidth() {
    TScriptedUser user;
    TfrmMain w(QuietOptions());
    TfrmSwfExportDialog& d = DialogOf<TfrmSwfExportDialog>(w);
    QCOMPARE(d.windowTitle(), QStringLiteral("データファイル作成設定"));
    QCOMPARE(d.GetSwfWidth(), 500);
    d.show();
    struct Case {
      QString typed;
      int width;
    };
    // Widths are held within 100..2500: 3000 becomes 2500, 50 becomes 100, and a lone minus sign,
    // which is no number, gives the minimum. The row in range comes last, since the checks after
    // the loop expect its 700.
    const Case cases[] = {{"3000", 2500}, {"50", 100}, {"-", 100}, {"700", 700}};
    for (const Case& c : cases) {
      QVERIFY(TypeAndEnter(d, c.typed));
      QCOMPARE(d.GetSwfWidth(), c.width);
    }
    QVERIFY(d.IsAccepted());
    // Cancelling takes back the acceptance of the last Enter but not the width.
    d.btnCancelClick();
    QVERIFY(!d.IsAccepted());
    QCOMPARE(d.GetSwfWidth(), 700);  // kept for the next use
    // Stepping keeps the range.
    d.edtSwfWidth->SetValue(2450);
    // One step up from 2450 has to end on 2500 and not beyond it.
    d.edtSwfWidth->stepUp();
    QCOMPARE(d.GetSwfWidth(), 2500);
    d.edtSwfWidth->SetValue(40);
    // The event is sent by hand, so the check does not depend on the window system really moving
    // the focus. Leaving the field turns the 40 into 100.
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(d.edtSwfWidth, &leave);  // leaving the field keeps it within 100..2500
    QCOMPARE(d.GetSwfWidth(), 100);
  }

  void exportWritesTheFileAndSaysSoOnlyThen() {
    TScriptedUser user;
    auto w = ShownWindowWithPhotos(dir_.path(), {"a.png", "b.png", "c.png"});
    QVERIFY(w);
    // Spaces, a dollar sign, brackets and Japanese letters in the name must reach the disk
    // unchanged.
    const QString target = dir_.path() + "/出力 $(x).swf";
    user->dialogScript = [](QDialog& d) { return TypeAndEnter(d, "120"); };
    user->fileAnswers = {target};
    // The spy has to exist before the command runs, or a signal sent early would be missed.
    QSignalSpy done(w.get(), &TfrmMain::exportDone);
    w->FM5->trigger();
    QVERIFY(done.wait(kav::test::kEventCapMs));
    QCOMPARE(done[0][0].toBool(), true);
    QCOMPARE(user->dialogs, QStringList{"frmSwfExportDialog"});
    QCOMPARE(user->fileRequests.back().fileName, QStringLiteral("kavdata.swf"));
    QCOMPARE(user->fileRequests.back().filter, QStringLiteral("swfファイル(*.swf)"));
    QCOMPARE(int(user->messages.size()), 1);
    QCOMPARE(user->messages[0].text, QStringLiteral("PC用データファイルの書き出しが完了しました"));
    QCOMPARE(user->messages[0].caption, QStringLiteral("処理完了"));
    QCOMPARE(user->messages[0].icon, QMessageBox::Information);
    QCOMPARE(user->beeps, 1);
    SwfFile movie;
    std::string error;
    QVERIFY(ReadSwfFile(target.toStdString(), movie, error));
    // One frame for each of the three photos. SWF measures in twips, 20 to the pixel, so a width
    // of 120 is stored as 2400.
    QCOMPARE(int(movie.frameCount), 3);
    QCOMPARE(movie.frameSize.xMax, 120 * 20);
    QVERIFY(w->isEnabled());
  }

  // Each kind's dialog opens where the user last saved that kind (kept per
  // user, across starts), else in the project's folder, else at home.
  void exportDialogsOpenWhereThatKindWasLastSaved() {
    TScriptedUser user;
    // Without this a folder remembered by an earlier test would be offered, and the first question
    // would not fall back to the home folder.
    QFile::remove(QString::fromStdString(GetSettingsPath().string()));
    QTemporaryDir projectDir, pcDir;
    auto w = ShownWindowWithPhotos(dir_.path(), {"a.png", "b.png"});
    QVERIFY(w);
    // Only the size dialog is answered; the name is tested first, because TypeAndEnter casts
    // without looking.
    user->dialogScript = [](QDialog& d) { return d.objectName() == "frmSwfExportDialog" && TypeAndEnter(d, "120"); };
    auto askedFolder = [&](QAction* command) {
      // Cleared first, so that the last request can only come from this command; a command that
      // never asks gives "(none)" and fails the comparison plainly.
      user->fileRequests.clear();
      command->trigger();  // answered "cancel": nothing is written
      return user->fileRequests.empty() ? QString("(none)") : user->fileRequests.back().folder;
    };
    QCOMPARE(askedFolder(w->FM5), QDir::homePath());
    // Only the path is set and no project file is written: the folder offered comes from the path
    // alone.
    w->Project().SetPath((projectDir.path() + "/p.kvj").toStdString());
    QCOMPARE(askedFolder(w->FM5), projectDir.path());
    QCOMPARE(askedFolder(w->FM9), projectDir.path());
    QSignalSpy done(w.get(), &TfrmMain::exportDone);
    user->fileAnswers = {pcDir.path() + "/out.swf"};
    w->FM5->trigger();
    QVERIFY(done.wait(kav::test::kEventCapMs));
    QCOMPARE(askedFolder(w->FM5), pcDir.path());
    QCOMPARE(askedFolder(w->FM9), projectDir.path());  // a kind of its own
    // A start after this one; the design dialog's folder question.
    TMainOptions options = QuietOptions();
    options.programFolder = KAV_PROGRAM_DIR;  // with the installed designs
    // The first window is still open here, so the folder must have been kept when the export
    // finished, not when its window closes.
    TfrmMain again(options);
    AddBareItem(again, dir_.path(), "x.jpg");
    QCOMPARE(askedFolder(again.FM5), pcDir.path());
    again.Project().SetPath((projectDir.path() + "/p.kvj").toStdString());
    user->dialogScript = [&](QDialog& d) {
      auto* designs = qobject_cast<TfrmTemplate*>(&d);
      if (!designs) return false;
      designs->SelectDesign(0);
      // Cleared inside the script, so the single request counted below is the folder question that
      // Create asks.
      user->fileRequests.clear();
      designs->btnCreateClick();  // the folder question, cancelled
      return false;
    };
    again.btnDesignExportClick();
    QCOMPARE(user->fileRequests.size(), size_t(1));
    QCOMPARE(user->fileRequests.back().folder, projectDir.path());
  }

  // With photos, the design dialog's preview shows a few of the project's own
  // frames in the design's page; without, the design's sample.
  void theDesignPreviewShowsTheProjectsFrames() {
    TScriptedUser user;
    TMainOptions options = QuietOptions();
    options.programFolder = KAV_PROGRAM_DIR;
    QTemporaryDir dir;
    QStringList names;
    // Two digits padded with zero, p00.png to p13.png, so the order by name is also the order by
    // number.
    for (int i = 0; i < 14; ++i) names << QStringLiteral("p%1.png").arg(i, 2, 10, QChar('0'));
    auto w = ShownWindowWithPhotos(dir.path(), names, options);
    QVERIFY(w);
    QUrl shown;
    user->dialogScript = [&](QDialog& d) {
      auto* designs = qobject_cast<TfrmTemplate*>(&d);
      if (!designs) return false;
      designs->SelectDesign(0);
      // Read while the dialog is open. The script stays set, so the window without photos further
      // down fills the same variable again.
      shown = designs->PreviewUrl();
      return false;
    };
    w->btnDesignExportClick();
    QVERIFY2(shown.toLocalFile().endsWith("/design/kavzoom.html"), qPrintable(shown.toString()));
    SwfFile movie;
    std::string error;
    // The page, its data file and its script are expected in one folder, so the other two are
    // looked for beside the page shown.
    const QString data = QFileInfo(shown.toLocalFile()).absolutePath() + "/kavdata.swf";
    QVERIFY(ReadSwfFile(data.toStdString(), movie, error));
    QCOMPARE(int(movie.frameCount), TExportCommands::PreviewFramesCount);
    QCOMPARE(movie.frameSize.xMax, TExportCommands::PreviewFramesWidth * 20);
    QVERIFY(QFileInfo::exists(QFileInfo(data).absolutePath() + "/kavzoom.js"));

    TfrmMain bare(options);
    // This window has no photos, so the same script now gets the design's own sample page.
    bare.btnDesignExportClick();
    QVERIFY2(shown.toLocalFile().endsWith("/prev.html"), qPrintable(shown.toString()));
  }

  void aPhotoThatCannotBeReadStopsTheExportAndLeavesTheTarget() {
    TScriptedUser user;
    QTemporaryDir dir;
    auto w = ShownWindowWithPhotos(dir.path(), {"a.png", "b.png"});
    QVERIFY(w);
    // Removed after the import: the project still lists the photo, but the export has to read the
    // file and fails on it.
    QFile::remove(dir.path() + "/b.png");
    const QString target = dir.path() + "/kavdata.swf";
    QFile earlier(target);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    // Known contents in the target show afterwards that the failed export neither emptied nor
    // replaced it.
    earlier.write("earlier");
    earlier.close();
    user->dialogScript = [](QDialog& d) { return TypeAndEnter(d, "100"); };
    user->fileAnswers = {target};
    QSignalSpy done(w.get(), &TfrmMain::exportDone);
    w->btnFlashExportClick();
    QVERIFY(done.wait(kav::test::kEventCapMs));
    QCOMPARE(done[0][0].toBool(), false);
    QCOMPARE(int(user->messages.size()), 1);
    QVERIFY(user->messages[0].text.contains(dir.path() + "/b.png"));
    QCOMPARE(user->messages[0].icon, QMessageBox::Critical);
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("earlier"));
    // A failed export must unlock the window just as a finished one does.
    QVERIFY(w->isEnabled());
  }

  // A data file is never written over one of the project's photos, however its name is spelled.
  void aPhotoOfTheProjectIsNoTarget() {
    TScriptedUser user;
    QTemporaryDir dir;
    auto w = ShownWindowWithPhotos(dir.path(), {"a.png", "b.png"});
    QVERIFY(w);
    // A symbolic link whose name looks like a fit target but which leads to a photo.
    QFile::link(dir.path() + "/b.png", dir.path() + "/link.swf");
    // The plain path, a path with a needless "/./" and the link. Comparing the names as text would
    // catch only the first, so the files they lead to have to be compared.
    for (const QString& target : {dir.path() + "/a.png", dir.path() + "/./b.png", dir.path() + "/link.swf"}) {
      const QByteArray before = [&] {
        // The canonical path follows the link, so the bytes compared before and after are those of
        // the photo itself.
        QFile f(QFileInfo(target).canonicalFilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
      }();
      user->messages.clear();
      user->dialogScript = [](QDialog& d) { return TypeAndEnter(d, "120"); };
      user->fileAnswers = {target};
      QSignalSpy done(w.get(), &TfrmMain::exportDone);
      w->btnFlashExportClick();
      // The refusal may be signalled before the click returns, and wait() only sees signals that
      // come after it starts; the count is therefore looked at first.
      QVERIFY(done.count() == 1 || done.wait(kav::test::kEventCapMs));
      QCOMPARE(done[0][0].toBool(), false);
      QCOMPARE(int(user->messages.size()), 1);
      QVERIFY2(user->messages[0].text.contains(QStringLiteral("書き出し先がプロジェクトの写真です")), qPrintable(target));
      QFile after(QFileInfo(target).canonicalFilePath());
      QVERIFY(after.open(QIODevice::ReadOnly));
      QCOMPARE(after.readAll(), before);
    }
  }

  void tooManyPhotosOrACancelledDialogDoNothing() {
    TScriptedUser user;
    QTemporaryDir dir;
    TfrmMain w(QuietOptions());
    AddBareItem(w, dir.path(), "a.jpg");
    w.btnFlashExportClick();  // the size dialog is cancelled
    QCOMPARE(int(user->dialogs.size()), 1);
    QVERIFY(user->fileRequests.empty() && user->messages.empty());
    w.flmLayer->SetAutoRefresh(false);  // a thousand rows are not what this is about
    // Added straight to the list with tiny bitmaps, as importing a thousand files would take long.
    // With the bare item from above this makes 1001, one over the limit.
    for (int i = 0; i < 1000; ++i)
      w.Project().Layers().Add(std::to_string(i) + ".jpg", (dir.path() + "/a.jpg").toStdString(),
                     TDecodedPhoto{Bitmap24(4, 3), Bitmap24(4, 3)});
    w.btnFlashExportClick();
    // The count is still 1 from the cancelled dialog above, so this click opened none.
    QCOMPARE(int(user->dialogs.size()), 1);  // refused before the dialog
    QCOMPARE(user->messages.back().text,
             QStringLiteral("写真が1001枚あります。\nPC用データファイルに入れられるのは1000枚までです。"));
    // The export function refuses by itself too, for callers that do not come through the button.
    QVERIFY(!w.ExportPcDataFile(dir.path() + "/x.swf"));
  }

  void mobileExportRunsTheToolsAndReportsWhatCameOut() {
    TScriptedUser user;
    QTemporaryDir dir;
    TMainOptions installed = QuietOptions();
    // The mobile export runs tools from the program folder, so this window needs the real one; the
    // last part of the test points to an empty folder instead.
    installed.programFolder = KAV_PROGRAM_DIR;
    auto w = ShownWindowWithPhotos(dir.path(), {"a.png", "b.png", "c.png"}, installed);
    QVERIFY(w);
    // Quotes, a dollar sign and brackets would be changed or split if the name went through a
    // shell unquoted on its way to the tools.
    const QString target = dir.path() + "/携帯 'm' $(x).swf";
    user->fileAnswers = {target};
    QSignalSpy done(w.get(), &TfrmMain::exportDone);
    w->FM9->trigger();
    QVERIFY(done.wait(kav::test::kEventCapMs));
    QCOMPARE(done[0][0].toBool(), true);
    QVERIFY(user->dialogs.empty());  // no width to ask: always 160
    QCOMPARE(user->fileRequests.back().fileName, QStringLiteral("kavmobile.swf"));
    QCOMPARE(user->fileRequests.back().filter, QStringLiteral("swfファイル(*.swf)"));
    QCOMPARE(int(user->messages.size()), 1);
    // The wording depends on the size of the file, so the expected text is built from the file
    // really written.
    QCOMPARE(user->messages[0].text, MobileCompletionText(QFileInfo(target).size()));
    QCOMPARE(user->messages[0].caption, QStringLiteral("処理完了"));
    QCOMPARE(user->beeps, 1);
    SwfFile movie;
    std::string error;
    QVERIFY(ReadSwfFile(target.toStdString(), movie, error));
    // The stage is 240 pixels wide, 4800 twips, although the pictures in it are narrower.
    QCOMPARE(movie.frameSize.xMax, 240 * 20);

    // The phone preview reads the file it wrote: its pictures turn in the phone's stage.
    user->fileAnswers = {target};
    bool shown = false;
    user->dialogScript = [&](QDialog& d) {
      auto* phone = qobject_cast<TfrmMobilePreview*>(&d);
      if (!phone) return false;
      const TMovieView& view = phone->View();
      shown = view.inSprite && view.stageWidth == 240 && view.frames.size() >= 3 && view.width > 100;
      const int first = phone->Shown();
      phone->Step();
      shown = shown && phone->Shown() == first + 1;
      const QImage screen = phone->grab().toImage();
      const QRect r = phone->ScreenRect();
      // Turns stage units into pixels of the grabbed window: a stage position x is found at
      // r.left() + x * s, and heights work the same way from r.top().
      const double s = TfrmMobilePreview::Scale / 2.0;
      const QPoint middle(r.left() + int((view.left + view.width / 2) * s), r.top() + int((view.top + view.height / 2) * s));
      // The middle of the picture must differ from the movie's background, or the stage was drawn
      // without its photo.
      shown = shown && screen.pixelColor(middle) != QColor::fromRgb(view.background);
      // Beside the turntable the template's paper shows, as on the phone.
      shown = shown && screen.pixelColor(r.left() + 3, r.top() + int(100 * s)) == QColor(0xF4, 0xF1, 0xEA);
      return true;
    };
    w->FMMobilePreview->trigger();
    QCOMPARE(user->dialogs.back(), QStringLiteral("frmMobilePreview"));
    QVERIFY(shown);
    QCOMPARE(user->fileRequests.back().folder, QFileInfo(target).absolutePath());  // where the last one went
    user->fileAnswers = {dir.path() + "/a.png"};  // no movie: said, not shown
    const size_t said = user->messages.size();
    w->FMMobilePreview->trigger();
    QCOMPARE(user->messages.size(), said + 1);
    QVERIFY(user->messages.back().text.contains(QStringLiteral("表示できませんでした")));
    user->dialogScript = nullptr;

    // Without its tools the command says which file is missing, and the file stays.
    QTemporaryDir empty;
    TMainOptions bare = QuietOptions();
    bare.programFolder = empty.path();
    // Destroyed first on purpose: a plain assignment would build the new window while the old one
    // is still alive. The earlier spy watched the old window, so a new one is made below.
    w.reset();
    w = ShownWindowWithPhotos(dir.path(), {"a.png", "b.png", "c.png"}, bare);
    QVERIFY(w);
    QSignalSpy failed(w.get(), &TfrmMain::exportDone);
    // The target still holds the movie of the first export; its size is taken now to show that the
    // failing run leaves it alone.
    const qint64 size = QFileInfo(target).size();
    user->fileAnswers = {target};
    w->btnMFlashExportClick();
    QVERIFY(failed.wait(kav::test::kEventCapMs));
    QCOMPARE(failed[0][0].toBool(), false);
    QCOMPARE(user->messages.back().icon, QMessageBox::Critical);
    QVERIFY(user->messages.back().text.startsWith(QStringLiteral("携帯用データファイルを書き出せませんでした。")));
    QVERIFY(user->messages.back().text.contains(empty.path() + "/jpeg2swf"));
    QCOMPARE(QFileInfo(target).size(), size);
  }

  // The video command asks the width and the file as the PC export does, and
  // writes an MP4 (or a WebM, by the name given).
  void theVideoCommandWritesAVideoFile() {
    TScriptedUser user;
    QTemporaryDir dir;
    auto w = ShownWindowWithPhotos(dir.path(), {"a.png", "b.png", "c.png"});
    QVERIFY(w);
    user->dialogScript = [](QDialog& d) { return TypeAndEnter(d, "200"); };
    // The ending of the name chooses the format, here MP4.
    const QString target = dir.path() + "/回転 'v' $(x).mp4";
    user->fileAnswers = {target};
    QSignalSpy done(w.get(), &TfrmMain::exportDone);
    w->FMVideo->trigger();
    QVERIFY(done.wait(kav::test::kEventCapMs));
    QCOMPARE(done[0][0].toBool(), true);
    QCOMPARE(user->dialogs, QStringList{"frmSwfExportDialog"});
    QCOMPARE(user->fileRequests.back().filter, QStringLiteral("動画ファイル(*.mp4 *.webm)"));
    QCOMPARE(user->messages.back().text, QStringLiteral("動画ファイルの書き出しが完了しました"));
    QFile video(target);
    QVERIFY(video.open(QIODevice::ReadOnly));
    // An MP4 file starts with a box whose type, "ftyp", follows a length of four bytes, so the
    // first 64 bytes are enough to tell.
    QVERIFY(video.read(64).contains("ftyp"));  // an MP4 file
  }

  void mobileCompletionTextFollowsTheHundredThousandByteRule() {
    // The limit counts in thousands: 99999 bytes still get the plain text, 100000 the advice to
    // use fewer photos, and so do 102400, which is 100 times 1024.
    QCOMPARE(MobileCompletionText(99999), QStringLiteral("携帯端末用データファイルの書き出しが完了しました"));
    QCOMPARE(MobileCompletionText(0), QStringLiteral("携帯端末用データファイルの書き出しが完了しました"));
    const QString over = MobileCompletionText(100000);
    QVERIFY(over.startsWith(QStringLiteral("携帯端末用SWFコンテンツの書き出しが完了しました\r\r※コンテンツのデータサイズが")));
    QVERIFY(over.endsWith(QStringLiteral("\r　「写真の枚数を減らしてみる」\rなどで100KB以内に収まるよう調整して下さい")));
    QCOMPARE(MobileCompletionText(102400), over);
  }

  void mobileExportRefusesAThousandAndOnePhotos() {
    TScriptedUser user;
    QTemporaryDir dir;
    TfrmMain w(QuietOptions());
    AddBareItem(w, dir.path(), "a.jpg");
    w.flmLayer->SetAutoRefresh(false);
    for (int i = 0; i < 1000; ++i)
      w.Project().Layers().Add(std::to_string(i) + ".jpg", (dir.path() + "/a.jpg").toStdString(),
                     TDecodedPhoto{Bitmap24(4, 3), Bitmap24(4, 3)});
    w.btnMFlashExportClick();
    // This export has no size dialog, so the file question is the first thing the user could have
    // seen; the refusal has to come before it.
    QVERIFY(user->fileRequests.empty());
    QCOMPARE(user->messages.back().text,
             QStringLiteral("写真が1001枚あります。\n携帯用データファイルに入れられるのは1000枚までです。"));
  }

  // Every export stops at the progress window's キャンセル: nothing is written, nothing is said.
  void cancelStopsEveryExport() {
    TScriptedUser user;
    QTemporaryDir dir;
    TMainOptions options = QuietOptions();
    options.programFolder = KAV_PROGRAM_DIR;
    auto w = ShownWindowWithPhotos(dir.path(), {"a.png", "b.png", "c.png", "d.png", "e.png", "f.png"}, options);
    QVERIFY(w);
    // Large photos behind the imported ones keep the frames busy long enough to be cancelled.
    for (const char* n : {"a.png", "b.png", "c.png", "d.png", "e.png", "f.png"}) MakePhoto(dir.path(), n, 3000, 2000);
    const QString out = dir.path() + "/out";
    QDir().mkpath(out);
    user->dialogScript = [](QDialog& d) {
      // Serves both kinds of dialog the rows can open. The design dialog counts as accepted only
      // if Create closed it that way; otherwise the width is typed.
      if (auto* t = qobject_cast<TfrmTemplate*>(&d)) {
        t->SelectDesign(0);
        t->btnCreateClick();
        return t->result() == QDialog::Accepted;
      }
      return TypeAndEnter(d, "800");
    };
    struct Row {
      const char* name;
      std::function<void()> command;
      // Empty for the preview, which asks for no target; the check for a leftover file is then
      // skipped.
      QString target;
    };
    const Row rows[] = {
        {"pc", [&] { w->btnFlashExportClick(); }, out + "/pc.swf"},
        {"mobile", [&] { w->btnMFlashExportClick(); }, out + "/mobile.swf"},
        {"page", [&] { w->btnDesignExportClick(); }, out + "/kavdata.swf"},
        {"preview", [&] { w->btnHTMLPreviewClick(); }, {}},
    };
    int edits = 0;
    for (const Row& row : rows) {
      // Photos edited since the last row: the frame cache cannot serve this
      // export, which must make its frames and so be busy when cancelled.
      ++edits;
      // The times move on by a whole hour with each row, now + 1 h, then now + 2 h, so they differ
      // from the last row's however fast the rows follow one another.
      for (const char* n : {"a.png", "b.png", "c.png", "d.png", "e.png", "f.png"})
        std::filesystem::last_write_time(std::filesystem::path(dir.path().toStdString()) / n,
                                         std::filesystem::file_time_type::clock::now() + std::chrono::hours(edits));
      // The page export asks for a folder, the others for a file. The name is compared through a
      // QString, since two char pointers would be compared by address.
      user->fileAnswers = {row.name == QString("page") ? out : row.target};
      QSignalSpy done(w.get(), &TfrmMain::exportDone);
      bool pressed = false;
      // キャンセル is pressed as soon as the progress window is up.
      QTimer poll;
      // A timer, because the progress window can come up while the command is still running and
      // the test has no turn of its own. The flag keeps it to one press, and a row whose window
      // never showed fails on it.
      connect(&poll, &QTimer::timeout, [&] {
        // The design dialog's preview frames come first; the export's own window is the one to cancel.
        if (TfrmProgressDialog* p = ShownProgress();
            p && !pressed && !p->lblCaption->text().contains(QStringLiteral("プレビュー"))) {
          pressed = true;
          p->btnCancel->click();
        }
      });
      poll.start(1);
      row.command();
      // A cancelled export may already have reported before the command returned, so waiting alone
      // could run into the time limit.
      QVERIFY2(done.count() == 1 || done.wait(kav::test::kEventCapMs), row.name);
      poll.stop();
      QVERIFY2(pressed, row.name);
      QVERIFY2(!done[0][0].toBool(), row.name);
      QVERIFY2(user->messages.empty(), row.name);  // the user asked for it: no error
      if (!row.target.isEmpty()) QVERIFY2(!QFile::exists(row.target), row.name);
      QVERIFY(user->opened.empty());
    }
    // Looked at once after all four rows, so a file left by any of them shows here, also under a
    // name no row lists.
    QCOMPARE(QDir(out).entryList(QDir::Files), QStringList{});  // not even the page set's files
    QVERIFY(w->isEnabled());
  }

  void destroyingTheWindowDuringAnExportLeavesNoHalfFile() {
    TScriptedUser user;
    QTemporaryDir dir;
    auto w = ShownWindowWithPhotos(dir.path(), {"a.png", "b.png", "c.png", "d.png", "e.png", "f.png"});
    QVERIFY(w);
    const QString target = dir.path() + "/kavdata.swf";
    user->dialogScript = [](QDialog& d) { return TypeAndEnter(d, "500"); };
    user->fileAnswers = {target};
    w->btnFlashExportClick();
    QVERIFY(ShownProgress());  // the export runs behind its progress window
    // The window goes while its export is still running, so its destruction has to end that work
    // before the objects it uses are gone.
    w.reset();
    // Either outcome is right, as the export may just have finished: no target at all, or a whole
    // movie that can be read. Only a file cut short is wrong.
    QVERIFY(!QFile::exists(target) || QFileInfo(target).size() > 0);
    SwfFile movie;
    std::string error;
    if (QFile::exists(target)) QVERIFY(ReadSwfFile(target.toStdString(), movie, error));
    // The hidden partial file beside the target must not be left behind either.
    QVERIFY(!QFile::exists(dir.path() + "/.kavdata.swf.part"));
  }
};

QTEST_MAIN(ExportTest)
#include "ExportTest.moc"
