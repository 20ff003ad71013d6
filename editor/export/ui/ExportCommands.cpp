/*
 * Runs the window's export commands: checks that the project can be exported, asks for a width and
 * a target, starts the job and tells the user how it ended. Each export becomes a TExportRequest
 * given to StartExport, which reads the project at once, hands the job to runner_ and calls back
 * with the outcome. Some commands return and leave the rest to that callback; those that need the
 * answer first go through RunExport, which waits in an event loop. job_, progress_ and the frame
 * cache are shared, so one export runs at a time and the exporting commands check ExportRunning
 * before they start.
 */
#include "editor/export/ui/ExportCommands.h"

#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QWidget>

#include "common/appUtil.h"
#include "desktop/ui/ExecProgress.h"
#include "common/ImageKit7.h"
#include "desktop/ui/UserInteraction.h"
#include "editor/workarea/CropCoverage.h"
#include "desktop/ui/appUtilGui.h"
#include "desktop/ui/ufrmProgressDialog.h"
#include "editor/SettingsFile.h"
#include "editor/export/DesignExport.h"
#include "editor/export/ui/ufrmMobilePreview.h"
#include "editor/export/ui/ufrmSwfExportDialog.h"
#include "editor/export/ui/ufrmTemplate.h"
#include "editor/project/Project.h"
#include "editor/export/ui/LocalWebServer.h"

namespace kav {

namespace {

// The files of an output the browser may read: all the local web server serves of it.
QStringList PageFiles(const TExportRequest& request) {
  QStringList files;
  for (const std::string& f : MakeExportWriter(request.kind)->PageFiles(request)) files << QString::fromStdString(f);
  return files;
}

// Tells the progress window of each step, on the GUI thread.
class TProgressRelay : public TExportProgress {
 public:
  // The step total that comes with each call is dropped here; StartExport's lambda already holds
  // it.
  explicit TProgressRelay(std::function<void(int)> show) : show_(std::move(show)) {}
  void Advanced(int done, int) override { show_(done); }

 private:
  std::function<void(int)> show_;
};

}  // namespace

// Both dialogs live as long as this object. Request relies on that: it reads the width from the
// size dialog after AskWidth has closed it.
TExportCommands::TExportCommands(QWidget* window, TProject& project, bool embeddedBrowser,
                                 const QString& programFolder)
    : window_(window), project_(project),
      sizeDialog_(std::make_unique<TfrmSwfExportDialog>(window)),
      templateDialog_(std::make_unique<TfrmTemplate>(
          window,
          programFolder.isEmpty() ? QString::fromStdString(GetTemplateDir().string()) : programFolder + "/template/",
          embeddedBrowser)),
      programFolder_(programFolder) {}

TExportCommands::~TExportCommands() {
  // The runner's callbacks capture this object and use job_ and progress_, so a running job is
  // cancelled and drained before any member goes. job_ is set for as long as the job's work runs.
  if (!runner_.Running()) return;
  job_->Cancel();
  runner_.Drain();
}

bool TExportCommands::ExportRunning() const { return runner_.Running(); }

void TExportCommands::CancelExport() {
  // This only asks the job to stop. The callback given to StartExport still comes, and the job and
  // its progress window are cleared there.
  if (job_) job_->Cancel();
}

bool TExportCommands::AskWidth() { return UserInteraction().RunDialog(*sizeDialog_) && sizeDialog_->IsAccepted(); }

bool TExportCommands::Exportable(TExportKind kind) {
  const TExportRules& rules = RulesOf(kind);
  const int count = project_.Layers().Count();
  // A count equal to the limit passes. Too many photos are refused outright, while black edges are
  // only asked about: BoxInsidePhotos lets the user go on.
  if (count <= rules.maxPhotos) return BoxInsidePhotos();
  UserInteraction().Beep();
  UserInteraction().Message(window_,
                            QStringLiteral("写真が%1枚あります。\n%2に入れられるのは%3枚までです。")
                                .arg(count)
                                .arg(QString::fromUtf8(rules.label.data(), static_cast<qsizetype>(rules.label.size())))
                                .arg(rules.maxPhotos),
                            QStringLiteral("確認"), QMessageBox::Warning, QMessageBox::Ok);
  return false;
}

bool TExportCommands::BoxInsidePhotos() {
  const TLayerManagement& layers = project_.Layers();
  const std::vector<std::string> names = PhotosWithEdges(PhotoRects(layers), layers.WorkSize(), project_.Corners());
  if (names.empty()) return true;
  QStringList shown;
  // Of 11 names the first 8 are listed and one more entry counts the other 3; the total in the
  // message stays 11.
  for (size_t i = 0; i < names.size() && i < 8; ++i) shown << QString::fromStdString(names[i]);
  if (names.size() > 8) shown << QStringLiteral("ほか%1枚").arg(names.size() - 8);
  // The names are put in last because arg fills the lowest marker left anywhere in the text: a %
  // and digit in a photo's name would otherwise be taken for a marker by the next arg.
  return AskOkCancel(window_, QStringLiteral("トリミングボックスが写真の外にはみ出しているため、次の%1枚のフレームに黒い余白が出ます。\n%2\n\n"
                                             "このまま書き出しますか？（ワークエリアの「黒い余白が出ない最大範囲に合わせる」で直せます）")
                                  .arg(names.size())
                                  .arg(shown.join(QStringLiteral("、"))));
}

// Each kind of export has its own last folder. One that no longer exists is passed over for the
// project's folder, and failing that for the home folder. Trouble reading the settings is not
// reported, as the dialog can open somewhere else.
QString TExportCommands::StartFolder(TExportKind kind) const {
  TIniFile ini;
  std::string ignored;
  ini.LoadFromFile(GetSettingsPath(), ignored);
  const QString last = QString::fromStdString(ReadExportFolder(ini, RulesOf(kind).name));
  if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
  const QString project = QString::fromStdString(project_.Path().parent_path().string());
  if (!project_.Path().empty() && QFileInfo(project).isDir()) return project;
  return QDir::homePath();
}

void TExportCommands::RememberFolder(TExportKind kind, const QString& folder) {
  // Written at once, beside what the window keeps at its close.
  TIniFile ini;
  std::string error;
  ini.LoadFromFile(GetSettingsPath(), error);
  WriteExportFolder(ini, RulesOf(kind).name, QDir::cleanPath(folder).toStdString());
  ini.SaveToFile(GetSettingsPath(), error);  // a folder not remembered costs the user a click, no more
}

QString TExportCommands::AskTarget(TExportKind kind, const QString& fileName, const QString& filter,
                                   const QString& suffix, const QString& title) {
  TFileDialogRequest request;
  request.title = title;
  request.folder = StartFolder(kind);
  // An empty filter or suffix stands for the swf file most of the callers save.
  request.filter = filter.isEmpty() ? QStringLiteral("swfファイル(*.swf)") : filter;
  request.defaultSuffix = suffix.isEmpty() ? QStringLiteral("swf") : suffix;
  request.fileName = fileName;
  const QString path = UserInteraction().SaveFileName(window_, request);
  // An empty path means no file was chosen; it goes back as it is, and no folder is remembered.
  if (path.isEmpty()) return path;
  RememberFolder(kind, QFileInfo(path).absolutePath());
  // Redrawn now because StartExport reads the project on this thread, and the window cannot paint
  // itself meanwhile.
  window_->repaint();
  return path;
}

TExportRequest TExportCommands::Request(TExportKind kind, const QString& target) {
  TExportRequest request;
  request.kind = kind;
  request.target = target.toStdString();
  request.width = sizeDialog_->GetSwfWidth();
  // The cache outlives each export, so a later one can take frames already made instead of making
  // them again from the photos.
  request.frameCache = &frames_;
  // Without a folder of our own the request keeps its default.
  if (!programFolder_.isEmpty()) request.programFolder = programFolder_.toStdString();
  return request;
}

void TExportCommands::ExportPcCommand() {
  // The checks run left to right and stop at the first that fails. The silent ones come first;
  // Exportable and AskWidth may open dialogs, so a project without items or an export under way
  // asks the user nothing. The other commands keep the same order.
  if (ExportRunning() || !project_.HasItems() || !Exportable(TExportKind::PcMovie) || !AskWidth()) return;
  const QString path = AskTarget(TExportKind::PcMovie, QStringLiteral("kavdata.swf"));
  if (path.isEmpty()) return;
  StartExport(Request(TExportKind::PcMovie, path), [this](bool written, const TExportFailure& failure) {
    if (!written) {
      ReportFailure(failure, TExportKind::PcMovie);
      return;
    }
    UserInteraction().Beep();
    UserInteraction().Message(window_, QStringLiteral("PC用データファイルの書き出しが完了しました"),
                              QStringLiteral("処理完了"), QMessageBox::Information, QMessageBox::Ok);
  });
}

void TExportCommands::ExportVideoCommand(int fps) {
  if (ExportRunning() || !project_.HasItems() || !Exportable(TExportKind::Video) || !AskWidth()) return;
  const QString path = AskTarget(TExportKind::Video, QStringLiteral("kavspin.mp4"),
                                 QStringLiteral("動画ファイル(*.mp4 *.webm)"), QStringLiteral("mp4"));
  if (path.isEmpty()) return;
  TExportRequest request = Request(TExportKind::Video, path);
  // 0 or less becomes 1, and 120 becomes 60.
  request.fps = std::clamp(fps, 1, 60);
  StartExport(request, [this](bool written, const TExportFailure& failure) {
    if (!written) {
      ReportFailure(failure, TExportKind::Video);
      return;
    }
    UserInteraction().Beep();
    UserInteraction().Message(window_, QStringLiteral("動画ファイルの書き出しが完了しました"), QStringLiteral("処理完了"),
                              QMessageBox::Information, QMessageBox::Ok);
  });
}

// Exports and waits for the outcome while the window goes on handling events. The callback writes
// to this function's locals by reference, which holds because the function does not return before
// the callback has run.
bool TExportCommands::RunExport(const TExportRequest& request, TExportFailure& failure, bool preview) {
  bool result = false;
  QEventLoop wait;
  StartExport(request, [&](bool written, const TExportFailure& outcome) {
    result = written;
    failure = outcome;
    wait.quit();
  }, preview);
  // When the plan fails, the callback has already run inside StartExport and its quit came before
  // the loop began. Entering the loop then would wait for good, so it is entered only while an
  // export runs.
  if (ExportRunning()) wait.exec();
  return result;
}

// For a caller that has the path already and needs the answer: no target is asked for and no
// folder remembered, and success is returned without a message. A failure is still shown.
bool TExportCommands::ExportPcDataFile(const QString& path) {
  if (ExportRunning() || !project_.HasItems() || !Exportable(TExportKind::PcMovie) || !AskWidth()) return false;
  window_->repaint();
  TExportFailure failure;
  if (RunExport(Request(TExportKind::PcMovie, path), failure)) return true;
  ReportFailure(failure, TExportKind::PcMovie);
  return false;
}

QString MobileCompletionText(qint64 size) {
  // The longer text names 100KB in its own words, so a change to sizeBudget has to be made there
  // as well.
  if (size < RulesOf(TExportKind::MobileMovie).sizeBudget)
    return QStringLiteral("携帯端末用データファイルの書き出しが完了しました");
  return QStringLiteral(
      "携帯端末用SWFコンテンツの書き出しが完了しました\r\r※コンテンツのデータサイズが100KB以内に収まっていません。\r"
      "100KBを超えるSWFファイルは一部機種によって閲覧出来なくなる可能性があります\rデータサイズは\r"
      "　「写真のトリミングボックス高さを縮める」\r　「写真の枚数を減らしてみる」\rなどで100KB以内に収まるよう調整して下さい");
}

void TExportCommands::ExportMobileCommand() {
  // No width is asked for here, unlike in the other exports.
  if (ExportRunning() || !project_.HasItems() || !Exportable(TExportKind::MobileMovie)) return;
  // A phone's movie is one ring: with rows, the save dialog says which.
  const TProjectState& state = project_.State();
  // 72 photos in 3 rows put 24 in the title. With one row, or rows that do not hold, the title is
  // left empty.
  const QString title =
      state.rowCount > 1 && state.RowsHold()
          ? QStringLiteral("携帯用データファイルの保存（携帯用には1段目の%1枚だけを書き出します）")
                .arg(static_cast<int>(state.photos.size()) / state.rowCount)
          : QString();
  const QString path = AskTarget(TExportKind::MobileMovie, QStringLiteral("kavmobile.swf"), {}, {}, title);  // dlgMSwfSave
  if (path.isEmpty()) return;
  StartExport(Request(TExportKind::MobileMovie, path), [this, path](bool written, const TExportFailure& failure) {
    if (!written) {
      ReportFailure(failure, TExportKind::MobileMovie);
      return;
    }
    UserInteraction().Beep();
    // The size is read from the finished file, so the text can be chosen only here, after the
    // export.
    UserInteraction().Message(window_, MobileCompletionText(QFileInfo(path).size()), QStringLiteral("処理完了"),
                              QMessageBox::Information, QMessageBox::Ok);
  });
}

// Works from a file on disk and touches neither the project nor job_, so it makes none of the
// checks the exports make.
void TExportCommands::MobilePreviewCommand() {
  TFileDialogRequest request;
  request.title = QStringLiteral("プレビューする携帯用データファイル");
  request.folder = StartFolder(TExportKind::MobileMovie);
  request.fileName = QStringLiteral("kavmobile.swf");
  request.filter = QStringLiteral("swfファイル(*.swf)");
  const QString path = UserInteraction().OpenFileName(window_, request);
  if (path.isEmpty()) return;
  TfrmMobilePreview preview(window_);
  QString error;
  if (!preview.Load(path, error)) {
    UserInteraction().Beep();
    UserInteraction().Message(window_, QStringLiteral("「%1」を表示できませんでした（%2）。").arg(path, error),
                              QStringLiteral("確認"), QMessageBox::Warning, QMessageBox::Ok);
    return;
  }
  UserInteraction().RunDialog(preview);
}

// The folder is made at the first preview and then used again, so later previews write into the
// same place. An empty path comes back, with the error, when it cannot be made.
std::filesystem::path TExportCommands::PreviewFolder(std::string& error) {
  if (preview_.Empty() && !preview_.Create("prev-", error)) return {};
  return preview_.Path();
}

// Makes a small sample movie of the project for the design dialog and returns its path. Any
// failure gives an empty string and no message: the dialog then opens without the project's
// frames.
QString TExportCommands::ProjectPreviewFrames() {
  if (!project_.HasItems()) return {};
  std::string error;
  const std::filesystem::path preview = PreviewFolder(error);
  if (preview.empty()) return {};
  std::error_code ec;
  // A subfolder of its own keeps this movie apart from the files of the HTML preview, which go
  // into the folder above.
  std::filesystem::create_directories(preview / "design", ec);
  if (ec) return {};
  TExportRequest request =
      Request(TExportKind::PcMovie, QString::fromStdString((preview / "design" / "kavdata.swf").string()));
  // Replaces the width Request took from the size dialog, which the user has not been asked about
  // yet.
  request.width = PreviewFramesWidth;
  request.sampleFrames = PreviewFramesCount;
  TExportFailure failure;
  return RunExport(request, failure, true) ? QString::fromStdString(request.target.string()) : QString();
}

void TExportCommands::DesignExportCommand() {
  if (ExportRunning()) return;
  templateDialog_->SetStartFolder(StartFolder(TExportKind::PageSet));
  // This waits until the sample movie is made, so the dialog has it from the start.
  templateDialog_->SetProjectFrames(ProjectPreviewFrames());
  UserInteraction().RunDialog(*templateDialog_);
  TDesignChoice choice = templateDialog_->Result();
  window_->repaint();
  if (choice.output.isEmpty()) return;
  // Remembered as soon as it is chosen, even if the user then stops at the width.
  RememberFolder(TExportKind::PageSet, choice.output);
  // Nothing of the design is written before the width is chosen and the frames are made.
  if (!project_.HasItems() || !Exportable(TExportKind::PageSet) || !AskWidth()) return;
  window_->repaint();
  TExportRequest request = Request(TExportKind::PageSet, choice.output);
  request.design = choice.design.toStdString();
  request.useHelp = choice.useHelp;
  // Tiles are never narrower than the frames they zoom into.
  if (choice.zoomWidth > 0) request.zoomWidth = std::max(choice.zoomWidth, request.width);
  TExportFailure failure;
  if (!RunExport(request, failure)) {
    ReportFailure(failure, TExportKind::PageSet);
    return;
  }
  if (choice.open) {
    // The page opening is the sign of success, so no message follows it.
    OpenPageInBrowser(choice.output, QStringLiteral("kavzoom.html"), PageFiles(request));
    return;
  }
  UserInteraction().Beep();
  UserInteraction().Message(window_, QStringLiteral("テンプレートデザインデータの書き出しが完了しました"),
                            QStringLiteral("処理完了"), QMessageBox::Information, QMessageBox::Ok);
}

void TExportCommands::HtmlPreviewCommand() {
  if (ExportRunning() || !project_.HasItems() || !Exportable(TExportKind::HtmlPreview) || !AskWidth()) return;
  window_->repaint();
  std::string error;
  const std::filesystem::path prev = PreviewFolder(error);
  if (prev.empty()) {
    UserInteraction().Beep();
    UserInteraction().Message(window_, QString::fromStdString(error), QStringLiteral("エラー"), QMessageBox::Critical,
                              QMessageBox::Ok);
    return;
  }
  const QString folder = QString::fromStdString(prev.string());
  const TExportRequest request = Request(TExportKind::HtmlPreview, folder);
  // The request is captured by value: the callback runs after this command has returned and still
  // needs it to list the page's files.
  StartExport(request, [this, folder, request](bool written, const TExportFailure& failure) {
    if (!written) {
      ReportFailure(failure, TExportKind::HtmlPreview);
      return;
    }
    OpenPageInBrowser(folder, QStringLiteral("tmp.html"), PageFiles(request));
  });
}

// Calls `done` once for each export: before returning when the plan fails, otherwise later from
// the runner's completion. A caller must be ready for both. A preview differs in its progress text
// and in sending no exportDone signal.
void TExportCommands::StartExport(TExportRequest request,
                                  std::function<void(bool written, const TExportFailure&)> done, bool preview) {
  // Everything the export needs is read from the project here, on its own thread.
  job_ = std::make_unique<TExportJob>(std::move(request));
  TExportFailure planFailure;
  if (!job_->Prepare(project_, planFailure)) {
    // Dropped before `done` is told, so that no dead job is left while its message is on screen.
    job_.reset();
    done(false, planFailure);
    if (!preview) emit exportDone(false);
    return;
  }
  progress_ = std::make_unique<TExecProgress>(window_);
  progress_->SetCancelable(true);
  progress_->OnCancel = [this](TExecProgress&) { CancelExport(); };
  progress_->Setup(QStringLiteral("しばらくお待ちください"),
                   preview ? QStringLiteral("デザインのプレビューを準備中...") : QStringLiteral("コンテンツデータ作成中..."),
                   job_->Steps(), 0);
  progress_->Start();
  // Shared by the work, which fills them in, and the completion, which reads them; this function's
  // own locals are gone by then.
  auto outcome = std::make_shared<TExportFailure>();
  auto written = std::make_shared<bool>(false);
  runner_.Start(
      [this, outcome, written](TJobContext& context) {
        // The work uses job_ directly, so nothing may reset or replace it before the completion
        // below does.
        TProgressRelay relay([&context, steps = job_->Steps()](int done) { context.Progress(done, steps); });
        *written = job_->Run(&relay, *outcome);
      },
      [this, done, outcome, written, preview] {
        // The job and the progress window go before `done` is called, because the callbacks open
        // messages and dialogs that can stay up for a long time.
        job_.reset();
        IKReleaseFreedMemory();  // a whole export's pictures are a lot to keep reserved
        progress_->Finish();
        progress_.reset();
        done(*written, *outcome);
        if (!preview) emit exportDone(*written);
      },
      [this](int done, int) {
        // The window may already be gone when a last step is reported.
        if (progress_) progress_->SetPosition(done);
      });
}

void TExportCommands::ReportFailure(const TExportFailure& failure, TExportKind kind) {
  const QString file = QString::fromStdString(failure.file);
  const QString detail = QString::fromStdString(failure.detail);
  const TExportRules& rules = RulesOf(kind);
  QString text;
  switch (failure.kind) {
    case TExportFailure::Photo:
      // Giving arg both strings at once fills the two markers in one pass, so a % in a file name
      // is not taken for a marker.
      text = QStringLiteral("写真を読み込めません。\n%1\n(%2)").arg(file, detail);
      break;
    case TExportFailure::Frame:
      text = QStringLiteral("フレームのファイルを書き込めません。\n%1\n(%2)").arg(file, detail);
      break;
    case TExportFailure::WorkFolder:
      text = detail;
      break;
    case TExportFailure::TooManyFrames:
      text = QStringLiteral("データファイルに入れられる写真は%1枚までです。").arg(rules.maxPhotos);
      break;
    case TExportFailure::ToolMissing:
      text = QStringLiteral("書き出しに必要なファイルが見つかりません。\n%1").arg(file);
      break;
    case TExportFailure::Tool:
      text = QStringLiteral("変換ツールがエラーを返しました。\n%1").arg(detail);
      break;
    case TExportFailure::TimedOut:
      // The failure does not carry the limit. No command here changes toolLimit, so the default of
      // a fresh request is the one that applied.
      text = QStringLiteral("変換ツールが%1秒以内に終わりませんでした。")
                 .arg(std::chrono::duration_cast<std::chrono::seconds>(TExportRequest{}.toolLimit).count());
      break;
    case TExportFailure::Target:
      // Compared word for word with the text set where the target is checked: a change of wording
      // there would bring up the general message instead.
      text = detail == "one of the project's photos"
                 ? QStringLiteral("書き出し先がプロジェクトの写真です。別の名前を選んでください。\n%1").arg(file)
                 : QStringLiteral("この場所には書き出せません。\n%1\n(%2)").arg(file, detail);
      break;
    case TExportFailure::Design:
      text = QStringLiteral("デザインのファイルを書き出せませんでした。\n%1\n(%2)").arg(file, detail);
      break;
    case TExportFailure::Cancelled:
      return;  // the user asked for it
    // Takes the kinds without a case of their own: None, NotReady, Movie and Width.
    default:
      text = QStringLiteral("%1 に書き込めません。\n(%2)").arg(file, detail);
      break;
  }
  UserInteraction().Beep();
  // The label's length is passed along because it is not read as a null-terminated string. The
  // closing sentence says the target file is unchanged, so a new failure kind that reaches this
  // point has to keep that true.
  UserInteraction().Message(window_,
                            QString::fromUtf8(rules.label.data(), static_cast<qsizetype>(rules.label.size())) +
                                QStringLiteral("を書き出せませんでした。\n\n") + text +
                                QStringLiteral("\n\n書き出し先のファイルは変更されていません。"),
                            QStringLiteral("エラー"), QMessageBox::Critical, QMessageBox::Ok);
}

}  // namespace kav
