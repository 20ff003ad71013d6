// The editor's resident memory as a user's session goes: at idle, after
// importing 36 photos of 6000 × 4000, after deleting them, after a PC export
// of them, and while and after the design dialog shows its page. Runs the
// real window on the X display it is given (bench/editor-memory.sh starts
// Xvfb with a window manager); the user's answers are scripted.
//   bench_editor_memory PHOTO_FOLDER
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "ScriptedInteraction.h"
#include "UiFixtures.h"
#include "editor/export/ui/ExportCommands.h"
#include "editor/items/ui/uPrjItemLoadThread.h"
#include "editor/project/PrjSave.h"
#include "editor/export/ui/ufrmSwfExportDialog.h"
#include "editor/export/ui/ufrmTemplate.h"

using namespace kav;
using namespace kav::test;

namespace {

// Takes the figure from the VmRSS line of the process's own status, which the kernel gives in kB:
// "VmRSS:  204800 kB" loses its six-character label, is trimmed and cut at the space, and 204800 /
// 1024 gives 200. The division drops any part of a megabyte. A status that can't be opened, or one
// with no such line, gives -1.
long ResidentMb() {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLong() / 1024;
  return -1;
}

// Runs the event loop for the whole wait instead of sleeping, so timers, repaints and queued work
// go on before the memory is read.
void Settle(int ms) {
  QTest::qWait(ms);
  QApplication::processEvents();
}

void Report(const char* stage, long mb) { std::printf("%-44s %5ld MB\n", stage, mb); }

}  // namespace

int main(int argc, char** argv) {
  TfrmTemplate::PrepareBrowserEngine();  // as the editor starts
  QApplication app(argc, argv);
  // The argument is checked first, so the user folder is touched only when a photo folder was
  // given. Both happen before the window is made.
  if (argc < 2 || !IsolateUserFolder()) {
    std::fprintf(stderr, "usage: bench_editor_memory PHOTO_FOLDER (on an X display)\n");
    return 2;
  }
  QStringList photos;
  for (const QString& name : QDir(argv[1]).entryList({"*.jpg"}, QDir::Files, QDir::Name))
    photos << QDir(argv[1]).filePath(name);
  TScriptedUser user;
  TMainOptions options = QuietOptions();
  options.embeddedBrowser = true;
  TfrmMain w(options);
  w.show();
  if (!QTest::qWaitForWindowExposed(&w)) return 1;
  // The start-up work gets time to finish, since every later "against idle" figure rests on this
  // reading.
  Settle(1500);
  const long idle = ResidentMb();
  Report("idle", idle);

  if (!ImportAndWait(w, photos)) return 1;
  Settle(1000);
  Report(qPrintable(QStringLiteral("after importing %1 photos").arg(photos.size())), ResidentMb());

  user->answers = {QMessageBox::Ok};
  w.btnLayerTrashAllClick();
  Settle(1000);
  const long deleted = ResidentMb();
  Report("after deleting them all", deleted);

  // The second import serves twice: its time is set against the reopening below, and the memory
  // after it is the baseline for the export.
  QElapsedTimer clock;
  clock.start();
  if (!ImportAndWait(w, photos)) return 1;
  // Read before settling, so the extra second is not counted as import time.
  const double importMs = static_cast<double>(clock.elapsed());
  Settle(1000);
  const long loaded = ResidentMb();
  QTemporaryDir out;
  // Answers only the export size dialog and returns false for others. The old width is selected
  // first so that the typed 800 replaces it rather than joining it.
  user->dialogScript = [](QDialog& d) {
    auto* size = dynamic_cast<TfrmSwfExportDialog*>(&d);
    if (!size) return false;
    QLineEdit* field = size->edtSwfWidth->findChild<QLineEdit*>();
    field->selectAll();
    QTest::keyClicks(field, "800");
    QTest::keyClick(size->edtSwfWidth, Qt::Key_Return);
    return size->IsAccepted();
  };
  if (!w.ExportPcDataFile(out.filePath("kavdata.swf"))) return 1;
  Settle(1000);
  Report("after a PC export (800 px)", ResidentMb());
  const long exported = ResidentMb();

  // Reopening the same photos as a saved project, against importing them.
  const QString saved = out.filePath("session.kvj");
  std::string error;
  if (!WriteProjectFile(saved.toStdString(), w.Project().State(), error)) return 1;
  w.Project().SetSaved(true);
  QSignalSpy reopened(&w, &TfrmMain::projectLoadDone);
  user->fileAnswers.push_front(saved);
  clock.restart();
  w.btnProjectOpenClick();
  if (!reopened.wait(300000)) return 1;
  const double reopenMs = static_cast<double>(clock.elapsed());
  const double n = photos.size();
  // The pause is per photo, so it comes off after the division: 36 photos in 10800 ms are 300 ms
  // each, and a pause of 50 ms would leave 250.
  const double importPerPhoto = importMs / n - TPrjItemLoadThread::PauseMs;
  std::printf("import %.0f ms per photo (its %d ms pause each left out), reopen %.0f ms per photo: %.2fx\n",
              importPerPhoto, TPrjItemLoadThread::PauseMs, reopenMs / n, reopenMs / n / importPerPhoto);
  Settle(1000);

  TfrmTemplate& dialog = DialogOf<TfrmTemplate>(w);
  dialog.show();
  Settle(8000);
  Report("design dialog showing its page", ResidentMb());
  dialog.hide();
  Settle(3000);
  Report("design dialog closed", ResidentMb());
  // The dialog's figure is read afresh here, after closing, against the reading taken before the
  // project was reopened.
  std::printf("after delete against idle: %+ld MB; after export against before it: %+ld MB; "
              "after the dialog against before it: %+ld MB\n",
              deleted - idle, exported - loaded, ResidentMb() - exported);
  return 0;
}
