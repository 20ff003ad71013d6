#pragma once
// The export commands of the main window. The PC data file: the size dialog,
// the save dialog, then the frames and the movie made off the GUI thread behind
// the progress window; the user hears of success only when the file is there.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "desktop/ui/JobRunner.h"
#include "editor/export/ExportJob.h"
#include "editor/export/FrameCache.h"
#include "common/JobFolder.h"

class QWidget;

namespace kav {

class TExecProgress;
class TProject;
class TfrmSwfExportDialog;
class TfrmTemplate;

class TExportCommands : public QObject {
  Q_OBJECT
 public:
  // Without `embeddedBrowser` the design dialog shows no live preview (tests).
  // `programFolder` holds the designs, the preview page set and the mobile
  // tools; the program's own folder when empty.
  TExportCommands(QWidget* window, TProject& project, bool embeddedBrowser = true,
                  const QString& programFolder = {});
  // A running export is stopped and has ended before the commands go.
  ~TExportCommands() override;

  TfrmSwfExportDialog& SizeDialog() { return *sizeDialog_; }
  TfrmTemplate& TemplateDialog() { return *templateDialog_; }

  // The design export: the design dialog copies the chosen page set into a
  // folder, then the PC data file is written beside it as kavdata.swf.
  void DesignExportCommand();

  // The PC export command: size dialog, save dialog, export, and its outcome.
  void ExportPcCommand();
  // A video of the spin, each photo once, at `fps` frames a second (the preview's rate).
  void ExportVideoCommand(int fps);
  // The size dialog and the export to `path`, without save dialog or completion
  // message; true only when the file was written. Returns once it has ended.
  bool ExportPcDataFile(const QString& path);

  // The mobile export command: save dialog, 160-pixel frames, the tools' script
  // run behind the progress window, and its outcome as it is.
  void ExportMobileCommand();
  // Asks for a phone movie (the last one written, to begin with) and shows it as a phone would.
  void MobilePreviewCommand();
  // The design dialog's preview of the project: this many frames, this wide.
  static constexpr int PreviewFramesWidth = 400, PreviewFramesCount = 12;
  // The HTML preview: the width dialog, the preview page set copied into the
  // work folder's prev/, its data file tmp.swf, and the page in the browser.
  void HtmlPreviewCommand();

  // Where the mobile tools and the preview page set are looked for; the
  // program folder unless set.
  void SetProgramFolder(const QString& folder) { programFolder_ = folder; }

  bool ExportRunning() const;
  // Stops the running export, as its progress window's キャンセル does; the
  // earlier output stays.
  void CancelExport();
  // The running export's progress window (tests press its キャンセル).
  TExecProgress* Progress() const { return progress_.get(); }

 signals:
  void exportDone(bool written);

 private:
  // The save dialog for a data file; empty when cancelled.
  // The save dialog for a data file, opened in StartFolder; the folder chosen is remembered.
  // The file to write, asked in the kind's last folder; data files unless a filter is given.
  QString AskTarget(TExportKind kind, const QString& fileName, const QString& filter = {}, const QString& suffix = {},
                    const QString& title = {});
  // A few of the project's frames at the design preview's size, for the design
  // dialog to show; empty when the project has none or they cannot be made.
  QString ProjectPreviewFrames();
  // Where an export's dialog opens: the folder last chosen for that kind (per
  // user), else the project's folder, else the home folder.
  QString StartFolder(TExportKind kind) const;
  static void RememberFolder(TExportKind kind, const QString& folder);
  // Asks for the width; false when the dialog was cancelled.
  bool AskWidth();
  // False when the box would put black edges into frames and the user stops there.
  bool BoxInsidePhotos();
  // Refuses what cannot be exported before any question; true when it may go on.
  bool Exportable(TExportKind kind);
  // Prepares the job and runs it off the GUI thread behind the progress window;
  // `done` hears the outcome on the GUI thread.
  // `preview`: frames for a preview, said so in the progress window and not announced as an export.
  void StartExport(TExportRequest request, std::function<void(bool written, const TExportFailure&)> done,
                   bool preview = false);
  // Runs the export and waits for its end while the window stays live.
  bool RunExport(const TExportRequest& request, TExportFailure& failure, bool preview = false);
  TExportRequest Request(TExportKind kind, const QString& target);
  void ReportFailure(const TExportFailure& failure, TExportKind kind);

  QWidget* window_;
  TProject& project_;
  std::unique_ptr<TfrmSwfExportDialog> sizeDialog_;
  std::unique_ptr<TfrmTemplate> templateDialog_;
  // The HTML preview's and the design preview's pages: this window's own, so
  // two editors at once never show each other's (removed with the window).
  std::filesystem::path PreviewFolder(std::string& error);
  TJobFolder preview_;
  TFrameCache frames_;  // declared before the job, so it outlives every job
  std::unique_ptr<TExportJob> job_;
  std::unique_ptr<TExecProgress> progress_;
  TJobRunner runner_;  // after the job and the frames: it is stopped before they go
  QString programFolder_;
};

// The completion text of the mobile export for a file of `size` bytes: at
// 100000 bytes and above, the advice to make it smaller.
QString MobileCompletionText(qint64 size);

}  // namespace kav
