#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QToolTip>
#include <functional>

#include "Waits.h"
#include "ScriptedInteraction.h"
#include "UiFixtures.h"
#include "common/appUtil.h"
#include "editor/export/DesignExport.h"
#include "editor/export/ui/ExportCommands.h"
#include "editor/export/ui/uflmDesignItem.h"
#include "editor/export/ui/ufrmSwfExportDialog.h"
#include "editor/export/ui/ufrmTemplate.h"
#include "editor/export/ui/LocalWebServer.h"
#include "editor/ui/SystemStatus.h"
#include "swf/SwfReader.h"

using namespace kav;
using namespace kav::test;

namespace {

// Creates missing parent folders first, since opening a file for writing does not.
void Write(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(text);
}

QByteArray Read(const QString& path) {
  QFile f(path);
  // The marker keeps a file that cannot be opened distinct from an empty one, and a failed
  // comparison then prints the reason.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

const QByteArray Script = "var themeColor = \"#123456\";\nvar bgcolor = \"#fedcba\";\nvar help = \"true\";\n";

// Themes "Light" (a, b, and c without its tile picture), "Empty" and "Preview".
QString MakeTemplate(const QString& root) {
  const QString t = root + "/template";
  // This folder and the theme "Preview" differ only in case, so the test needs a file system that
  // tells them apart; otherwise the two would merge.
  Write(t + "/preview/default.html", "default");
  for (const char* d : {"Light/a", "Light/b", "Light/c", "Preview/x"}) {
    const QString folder = t + "/" + d;
    Write(folder + "/kavzoom.js", Script);
    Write(folder + "/kavzoom.html", "page");
    Write(folder + "/prev.html", "preview");
    // Leaving out this one picture makes "Light/c" the broken design. It comes last in its theme,
    // so a and b already have tiles when it is reached.
    if (QString(d) != "Light/c") {
      QImage tile(200, 140, QImage::Format_RGB32);
      tile.fill(Qt::darkCyan);
      tile.save(folder + "/prev.jpg", "JPG");
    }
  }
  QDir().mkpath(t + "/Empty");
  return t;
}

// A quiet window using the built designs, preview pages and tools.
TMainOptions WithPrograms() {
  TMainOptions options = QuietOptions();
  options.programFolder = KAV_PROGRAM_DIR;
  return options;
}

// The user picks the first design (opening the page afterwards or not), then
// the width; a width of 0 cancels the width dialog.
std::function<bool(QDialog&)> FirstDesignAtWidth(int width, bool open) {
  // Called once for each dialog, so the type decides which step this is. Both values are captured
  // by copy because the returned function outlives this call.
  return [width, open](QDialog& d) {
    if (auto* t = qobject_cast<TfrmTemplate*>(&d)) {
      t->chkAfterOpen->setChecked(open);
      t->SelectDesign(0);
      // Asks for the output folder, so the test must have queued one in fileAnswers. Without it
      // the dialog stays open, its result is not Accepted and the export ends here.
      t->btnCreateClick();
      return t->result() == QDialog::Accepted;
    }
    if (width == 0) return false;
    // The cast is unchecked: whatever is not the template dialog is taken to be the width dialog.
    // Use this script only where just these two can appear.
    auto& size = static_cast<TfrmSwfExportDialog&>(d);
    size.edtSwfWidth->SetValue(width);
    size.btnOKClick();
    return size.IsAccepted();
  };
}

}  // namespace

class TemplateTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(IsolateUserFolder()); }

  void themesTilesAndSelection() {
    TScriptedUser user;
    QTemporaryDir dir;
    const QString t = MakeTemplate(dir.path());
    TfrmTemplate d(nullptr, t, false);
    QCOMPARE(d.windowTitle(), QStringLiteral("テンプレートデザインの選択"));
    QStringList themes;
    for (int i = 0; i < d.lboxTheme->count(); ++i) themes << d.lboxTheme->item(i)->text();
    QCOMPARE(themes, (QStringList{"Empty", "Light", "Preview"}));  // "preview" alone is not a theme
    // Nothing is selected yet, so creating is impossible and the preview falls back to the default
    // page.
    QVERIFY(!d.btnCreate->isEnabled());
    QCOMPARE(d.PreviewUrl().toLocalFile(), t + "/preview/default.html");
    QVERIFY(user->messages.empty());  // silent while the dialog is not shown

    d.show();
    d.lboxTheme->setCurrentRow(0);
    d.lboxThemeClick();
    // Only the latest message is compared, so it makes no difference whether the row change had
    // already raised one before the click handler ran.
    QCOMPARE(user->messages.back().text, QStringLiteral("テーマの中にデザインがありません (Theme Select)"));
    d.lboxTheme->setCurrentRow(1);
    d.lboxThemeClick();
    QCOMPARE(user->messages.back().text,
             QStringLiteral("テーマ又はテーマファイルが正しくインストールされていません (Update List)"));
    QCOMPARE(user->messages.back().caption, QStringLiteral("確認"));
    QCOMPARE(int(d.Tiles().size()), 2);  // the tiles before the broken design stay
    QCOMPARE(d.Tiles()[1]->objectName(), QStringLiteral("item1"));
    QVERIFY(!d.Tiles()[0]->imgItem->pixmap().isNull());
    // The picture made by MakeTemplate is 200 × 140, so the tile shows it at half size with its
    // proportions kept.
    QCOMPARE(d.Tiles()[0]->imgItem->pixmap().size(), QSize(100, 70));

    // A press on the caption selects the tile.
    QTest::mouseClick(d.Tiles()[1], Qt::LeftButton, {}, d.Tiles()[1]->lblCaption->geometry().center());
    QCOMPARE(d.SelectedIndex(), 1);
    // Selection is exclusive: choosing tile 1 must leave tile 0 unselected.
    QVERIFY(d.Tiles()[1]->Selected() && !d.Tiles()[0]->Selected());
    QVERIFY(d.btnCreate->isEnabled());
    QCOMPARE(d.PreviewUrl().toLocalFile(), t + "/Light/b/prev.html");
    d.SelectDesign(5);  // outside the tiles: ignored
    QCOMPARE(d.SelectedIndex(), 1);
  }

  void createCopiesThePageSetOrStaysOpen() {
    TScriptedUser user;
    QTemporaryDir dir;
    const QString t = MakeTemplate(dir.path());
    TfrmTemplate d(nullptr, t, false);
    d.show();
    d.lboxTheme->setCurrentRow(1);
    d.lboxThemeClick();
    d.SelectDesign(0);
    d.chkUseHelp->setChecked(false);
    d.chkAfterOpen->setChecked(false);

    // No folder is queued, so the picker returns an empty path. The dialog has to stay open with
    // its selection kept, so that the user can try again.
    d.btnCreateClick();  // the folder picker is cancelled
    QVERIFY(d.isVisible());
    QCOMPARE(d.SelectedIndex(), 0);
    QCOMPARE(user->fileRequests.back().title, QStringLiteral("出力先フォルダを選択してください"));

    // A page set written here would land on the files it is copied from. The choice is refused
    // with a warning, and the script and picture are checked to be untouched.
    user->fileAnswers = {t + "/Light/a"};  // the design's own folder
    d.btnCreateClick();
    QVERIFY(d.isVisible());
    QCOMPARE(user->messages.back().icon, QMessageBox::Warning);
    QCOMPARE(Read(t + "/Light/a/kavzoom.js"), Script);
    QVERIFY(QFile::exists(t + "/Light/a/prev.jpg"));

    const QString out = dir.path() + "/出力 $(x)";
    QDir().mkpath(out);
    Write(out + "/kavzoom.html", "an older page");
    Write(out + "/other.txt", "stays");
    user->fileAnswers = {out};
    d.btnCreateClick();
    QVERIFY(!d.isVisible());
    const TDesignChoice chosen = d.Result();
    // The result carries a trailing slash even though the picker returned the folder without one.
    QCOMPARE(chosen.output, out + "/");
    QCOMPARE(chosen.design, d.SelectedFolder());
    QVERIFY(!chosen.open && !chosen.useHelp);
    // Nothing is written by the dialog: the export writes the page set once its frames are made.
    QCOMPARE(Read(out + "/kavzoom.html"), QByteArray("an older page"));
    QCOMPARE(Read(out + "/other.txt"), QByteArray("stays"));

    // "Empty" holds no design, so this refusal rests on the folder's place under the template root
    // and not on a clash with the selected design.
    user->fileAnswers = {t + "/Empty"};  // inside the installed designs
    d.show();
    d.btnCreateClick();
    QVERIFY(d.isVisible());
    QCOMPARE(user->messages.back().icon, QMessageBox::Warning);
    // The accepted showing above left a folder in the result; it must not survive into a showing
    // that ends in a refusal.
    QVERIFY(d.Result().output.isEmpty());  // each showing starts without a result
  }

  void choicesAreKeptAndRestored() {
    TScriptedUser user;
    QTemporaryDir dir;
    const QString t = MakeTemplate(dir.path());
    TfrmTemplate d(nullptr, t, false);
    // The values are, in order, afterOpen, useHelp, selectTheme and selectItem, with
    // selectThemeName left empty. The themes are listed as Empty, Light, Preview, so theme 1 with
    // item 1 means "Light/b".
    d.ApplyChoices({false, false, 1, 1});
    QVERIFY(!d.chkAfterOpen->isChecked() && !d.chkUseHelp->isChecked());
    QCOMPARE(d.lboxTheme->currentRow(), 1);
    QCOMPARE(d.SelectedIndex(), 1);
    QVERIFY(user->messages.empty());  // the broken theme stays silent before the first show
    // The theme was applied by index alone, yet the choices read back carry its name, which is
    // what lets them survive a changed list.
    QCOMPARE(d.Choices(), (TTemplateChoices{false, false, 1, 1, "Light"}));
    d.ApplyChoices({true, true, 9, 7});  // beyond the lists: nothing selected, nothing breaks
    QCOMPARE(d.SelectedIndex(), -1);
    // The name wins over the index: a theme added before it shifts the index, not the choice.
    d.ApplyChoices({true, true, 0, 1, "Light"});
    QCOMPARE(d.lboxTheme->currentItem()->text(), QStringLiteral("Light"));
    // Index 0 is "Empty", which has no designs, so landing on "Light/b" shows that the name picked
    // the theme and item 1 was then counted inside it.
    QCOMPARE(d.SelectedFolder(), t + "/Light/b/");
  }

  // The picture's hint shows, though the tile takes the picture's mouse events.
  void theTileHintShows() {
    TScriptedUser user;
    QTemporaryDir dir;
    TfrmTemplate d(nullptr, MakeTemplate(dir.path()), false);
    d.show();
    d.lboxTheme->setCurrentRow(1);
    QVERIFY(QTest::qWaitForWindowExposed(&d, kav::test::kEventCapMs));
    TflmDesignIem* tile = d.Tiles().at(0);
    const QPoint at = tile->imgItem->geometry().center();
    // Sent by hand to the tile, in place of a resting mouse. The position is given twice, relative
    // to the tile and to the screen, and both must mean the centre of the picture.
    QHelpEvent hover(QEvent::ToolTip, at, tile->mapToGlobal(at));
    QApplication::sendEvent(tile, &hover);
    KAV_TRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("このデザインを選択"));
    // The tooltip belongs to the whole application, so it is hidden here to keep it out of later
    // tests.
    QToolTip::hideText();
  }

  // Choosing a theme with the keyboard brings its tiles, as a click does.
  void theTilesFollowTheThemeChosenByKeys() {
    TScriptedUser user;
    QTemporaryDir dir;
    const QString t = MakeTemplate(dir.path());
    TfrmTemplate d(nullptr, t, false);
    d.show();
    d.lboxTheme->setCurrentRow(0);  // "Empty": no tiles
    QVERIFY(d.Tiles().empty());
    d.lboxTheme->setFocus();
    // Down moves from row 0 to row 1. lboxThemeClick is not called in this test, so the tiles can
    // come only from the change of row.
    QTest::keyClick(d.lboxTheme, Qt::Key_Down);
    QCOMPARE(d.lboxTheme->currentItem()->text(), QStringLiteral("Light"));
    QCOMPARE(int(d.Tiles().size()), 2);
    QVERIFY(d.Tiles()[0]->Folder.startsWith(t + "/Light/"));
    d.SelectDesign(0);
    QCOMPARE(d.Choices().selectThemeName, std::string("Light"));
    d.reject();
  }

  void theDialogsChoicesOutliveTheWindow() {
    TScriptedUser user;
    const TMainOptions options = WithPrograms();
    {
      TfrmMain w(options);
      TfrmTemplate& d = DialogOf<TfrmTemplate>(w);
      d.ApplyChoices({false, true, 1, 2});
      QVERIFY(w.close());  // a close stores the window\'s settings
    }
    TfrmMain again(options);
    again.show();  // the first show reads the settings
    QVERIFY(QTest::qWaitForWindowExposed(&again, kav::test::kEventCapMs));
    const TTemplateChoices restored = DialogOf<TfrmTemplate>(again).Choices();
    QCOMPARE(restored.selectTheme, 1);
    QCOMPARE(restored.selectItem, 2);
    QVERIFY(!restored.afterOpen && restored.useHelp);
    QCOMPARE(restored.selectThemeName, DialogOf<TfrmTemplate>(again).lboxTheme->item(1)->text().toStdString());
    QCOMPARE(DialogOf<TfrmTemplate>(again).SelectedFolder(), DialogOf<TfrmTemplate>(again).Tiles()[2]->Folder);
  }

  // Cancelling the width leaves the chosen folder as it was: nothing of the design is copied.
  void aCancelledWidthWritesNothing() {
    TScriptedUser user;
    QTemporaryDir dir;
    const TMainOptions options = WithPrograms();
    auto w = ShownWindowWithPhotos(dir.path(), {"a.png", "b.png"}, options);
    QVERIFY(w);
    const QString out = dir.path() + "/page";
    QDir().mkpath(out);
    QFile old(out + "/kavzoom.html");
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an earlier page");
    // Closed at once so that the old text is on disk before the export could touch the folder.
    old.close();
    user->fileAnswers = {out};
    user->dialogScript = FirstDesignAtWidth(0, false);  // the width dialog is cancelled
    w->FM7->trigger();
    // Both dialogs are answered inside trigger(), so the order can be checked without waiting: the
    // design is chosen first, the width second.
    QCOMPARE(user->dialogs, (QStringList{"frmTemplate", "frmSwfExportDialog"}));
    // Exactly one file may be left, so even a partly copied design would be noticed.
    QCOMPARE(QDir(out).entryList(QDir::Files), QStringList{"kavzoom.html"});
    QCOMPARE(Read(out + "/kavzoom.html"), QByteArray("an earlier page"));
    QVERIFY(user->messages.empty());
  }

  // A real browser opens a page set through the local web server: the one-time
  // key becomes its cookie, and the page reads its data file with it.
  void aRealBrowserShowsThePageThroughTheServer() {
    const QString chromium = QStandardPaths::findExecutable("chromium");
    if (chromium.isEmpty()) QSKIP("no chromium (scripts/install-deps installs it)");
    QTemporaryDir dir;
    const std::filesystem::path templ = std::filesystem::path(KAV_PROGRAM_DIR) / "template";
    const std::string theme = ListThemes(templ).front();
    const std::string design = ListDesigns(templ / theme).front();
    std::string error;
    QVERIFY2(CopyDesign(templ / theme / design, dir.path().toStdString(), true, error), error.c_str());
    QVERIFY(QFile::copy(QString::fromStdString((templ / "preview" / "sample.swf").string()), dir.path() + "/kavdata.swf"));
    const QUrl url =
        LocalWebServer().Publish(dir.path(), "kavzoom.html", QDir(dir.path()).entryList(QDir::Files));
    QVERIFY(url.isValid());
    // The page runs in real time until the viewer is ready or says why not
    // (the driver's one cap only ends a hang); the server answers on this thread meanwhile.
    QProcess browser;
    QSignalSpy done(&browser, &QProcess::finished);
    browser.start(QStringLiteral("python3"),
                  {QStringLiteral(KAV_SOURCE_DIR "/tests/web/drive.py"), url.toString(),
                   QStringLiteral("(function () { var r = document.querySelector('[data-kavzoom]');"
                                  " if (!r) return null; if (r.classList.contains('kz-ready')) return 'kz-ready';"
                                  " return r.classList.contains('kz-failed') ? 'failed: ' + r.textContent : null; })()")});
    QVERIFY(done.wait(2 * kav::test::kEventCapMs));
    const QByteArray answer = browser.readAllStandardOutput();
    QVERIFY2(answer.contains("kz-ready"), answer.right(400).constData());
  }

  void designExportWritesThePageSetAndOpensItThroughTheServer() {
    TScriptedUser user;
    QTemporaryDir dir;
    const TMainOptions options = WithPrograms();
    auto w = ShownWindowWithPhotos(dir.path(), {"a.png", "b.png"}, options);
    QVERIFY(w);
    const QString out = dir.path() + "/page";
    QDir().mkpath(out);
    user->fileAnswers = {out};
    user->dialogScript = FirstDesignAtWidth(160, true);
    w->FM7->trigger();
    QCOMPARE(user->dialogs, (QStringList{"frmTemplate", "frmSwfExportDialog"}));
    SwfFile movie;
    std::string error;
    QVERIFY(ReadSwfFile((out + "/kavdata.swf").toStdString(), movie, error));
    // SWF measures in twips, twenty to a pixel, so a width of 160 is stored as 3200.
    QCOMPARE(movie.frameSize.xMax, 160 * 20);
    QVERIFY(QFile::exists(out + "/kavzoom.html") && QFile::exists(out + "/kavzoom.js"));
    // "データ作成後ブラウザで開く" is on: the page opens from the local server, with no message.
    QCOMPARE(int(user->opened.size()), 1);
    QCOMPARE(user->opened[0].scheme(), QStringLiteral("http"));
    QCOMPARE(user->opened[0].host(), QStringLiteral("127.0.0.1"));
    QVERIFY(user->opened[0].path().endsWith("/kavzoom.html"));
    QVERIFY(user->messages.empty());
  }

  // With the zoom tiles asked for, the page set has a pyramid per frame, and
  // the size dialog's width still decides the frames.
  void designExportWritesZoomTilesWhenAsked() {
    TScriptedUser user;
    QTemporaryDir dir;
    auto w = ShownWindowWithPhotos(dir.path(), {"a.png", "b.png"}, WithPrograms());
    QVERIFY(w);
    const QString out = dir.path() + "/page";
    QDir().mkpath(out);
    user->fileAnswers = {out};
    const auto chooseDesign = FirstDesignAtWidth(160, false);
    bool widthFollowsTheBox = false;
    user->dialogScript = [&](QDialog& d) -> bool {
      if (auto* t = qobject_cast<TfrmTemplate*>(&d)) {
        const bool before = t->edtZoomWidth->isEnabled();
        t->chkZoom->setChecked(true);
        widthFollowsTheBox = !before && t->edtZoomWidth->isEnabled();
      }
      return chooseDesign(d);
    };
    w->FM7->trigger();
    QVERIFY(widthFollowsTheBox);
    QVERIFY(QFile::exists(out + "/kavzoom_tiles/f000.dzi") && QFile::exists(out + "/kavzoom_tiles/f001.dzi"));
    SwfFile movie;
    std::string error;
    QVERIFY(ReadSwfFile((out + "/kavdata.swf").toStdString(), movie, error));
    QCOMPARE(movie.frameSize.xMax, 160 * 20);
  }

  void htmlPreviewWritesThePreviewSetAndOpensIt() {
    TScriptedUser user;
    QTemporaryDir dir;
    const TMainOptions options = WithPrograms();
    auto w = ShownWindowWithPhotos(dir.path(), {"a.png", "b.png"}, options);
    QVERIFY(w);
    int width = 120;
    user->dialogScript = [&width](QDialog& d) {
      auto& size = static_cast<TfrmSwfExportDialog&>(d);
      size.edtSwfWidth->SetValue(width);
      size.btnOKClick();
      return size.IsAccepted();
    };
    std::string error;
    // The window's own preview folder, named by its process like every job folder.
    auto ownPreview = [&] {
      const QString work = QString::fromStdString(GetWorkTempDir(error).string());
      const QStringList mine = QDir(work).entryList({QStringLiteral("prev-%1-*").arg(QCoreApplication::applicationPid())},
                                                    QDir::Dirs);
      return mine.size() == 1 ? work + "/" + mine.front() : QString();
    };
    QString prev;
    for (int pass = 0; pass < 2; ++pass, width = 200) {
      QSignalSpy done(w.get(), &TfrmMain::exportDone);
      w->OM1->trigger();
      QVERIFY(done.wait(kav::test::kEventCapMs));
      if (pass == 0) prev = ownPreview();
      QVERIFY2(!prev.isEmpty(), "one preview folder of this process");
      QCOMPARE(ownPreview(), prev);  // the second preview uses the same folder
      SwfFile movie;
      QVERIFY(ReadSwfFile((prev + "/tmp.swf").toStdString(), movie, error));
      QCOMPARE(movie.frameSize.xMax, width * 20);  // the second preview replaces the first
      QVERIFY(QFile::exists(prev + "/tmp.html") && QFile::exists(prev + "/kavzoom.js"));
      QCOMPARE(int(user->opened.size()), pass + 1);
      QVERIFY(user->opened.back().path().endsWith("/tmp.html"));
    }
    QVERIFY(user->messages.empty());
    // A second window's preview is its own: the first one's stays as it was.
    QTemporaryDir otherPhotos;
    auto other = ShownWindowWithPhotos(otherPhotos.path(), {"c.png"}, options);
    QVERIFY(other);
    width = 160;
    QSignalSpy otherDone(other.get(), &TfrmMain::exportDone);
    other->OM1->trigger();
    QVERIFY(otherDone.wait(kav::test::kEventCapMs));
    SwfFile first;
    QVERIFY(ReadSwfFile((prev + "/tmp.swf").toStdString(), first, error));
    QCOMPARE(first.frameSize.xMax, 200 * 20);
    other.reset();
    QCOMPARE(ownPreview(), prev);  // the second window's folder went with it
    // A cancelled width dialog leaves everything as it was.
    user->dialogScript = nullptr;
    w->btnHTMLPreviewClick();
    QCOMPARE(int(user->opened.size()), 3);
  }
};

// Defines main(), so each test file has to be built as a program of its own.
QTEST_MAIN(TemplateTest)
#include "TemplateTest.moc"
