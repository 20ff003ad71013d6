#include "editor/export/ui/ExportCommands.h"

#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QThread>
#include <QWidget>

#include "common/appUtil.h"
#include "editor/export/SwfList.h"
#include "editor/export/ui/ufrmSwfExportDialog.h"
#include "editor/export/ui/ufrmTemplate.h"
#include "editor/project/Project.h"
#include "editor/ui/ExecProgress.h"
#include "editor/ui/UserInteraction.h"
#include "editor/ui/appUtilGui.h"
#include "editor/ui/ufrmProgressDialog.h"
#include "editor/workarea/ui/WorkAreaController.h"

namespace kav {

TExportCommands::TExportCommands(QWidget* window, TProject& project, TWorkAreaController& workArea,
                                 bool embeddedBrowser, const QString& programFolder)
    : window_(window), project_(project), workArea_(workArea),
      sizeDialog_(std::make_unique<TfrmSwfExportDialog>(window)),
      templateDialog_(std::make_unique<TfrmTemplate>(
          window,
          programFolder.isEmpty() ? QString::fromStdString(GetTemplateDir().string()) : programFolder + "/template/",
          embeddedBrowser)),
      programFolder_(programFolder) {}

TExportCommands::~TExportCommands() {
  if (!worker_) return;
  // The worker never waits on this thread: stopping and joining it is enough.
  cancel_ = true;
  worker_->wait();
  delete worker_;
}

bool TExportCommands::ExportRunning() const { return worker_ != nullptr; }

void TExportCommands::CancelExport() { cancel_ = true; }

bool TExportCommands::AskWidth() { return UserInteraction().RunDialog(*sizeDialog_) && sizeDialog_->IsAccepted(); }

bool TExportCommands::Exportable(bool mobile) {
  const int count = project_.Layers().Count();
  if (count <= TSwfList::MaxFrames) return true;
  UserInteraction().Beep();
  UserInteraction().Message(window_,
                            QStringLiteral("写真が%1枚あります。\n%2に入れられるのは%3枚までです。")
                                .arg(count)
                                .arg(mobile ? QStringLiteral("携帯用データファイル") : QStringLiteral("PC用データファイル"))
                                .arg(TSwfList::MaxFrames),
                            QStringLiteral("確認"), QMessageBox::Warning, QMessageBox::Ok);
  return false;
}

QString TExportCommands::AskTarget(const QString& fileName) {
  TFileDialogRequest request;
  request.filter = QStringLiteral("swfファイル(*.swf)");
  request.defaultSuffix = QStringLiteral("swf");
  request.fileName = fileName;
  const QString path = UserInteraction().SaveFileName(window_, request);
  if (!path.isEmpty()) window_->repaint();
  return path;
}

void TExportCommands::ExportPcCommand() {
  if (ExportRunning() || !project_.HasItems() || !Exportable() || !AskWidth()) return;
  const QString path = AskTarget(QStringLiteral("kavdata.swf"));
  if (path.isEmpty()) return;
  StartExport(path, false, [this, path](bool written, const TExportFailure& failure) {
    if (!written) {
      ReportFailure(failure, path);
      return;
    }
    UserInteraction().Beep();
    UserInteraction().Message(window_, QStringLiteral("PC用データファイルの書き出しが完了しました"),
                              QStringLiteral("処理完了"), QMessageBox::Information, QMessageBox::Ok);
  });
}

bool TExportCommands::ExportPcDataFile(const QString& path) {
  if (ExportRunning() || !project_.HasItems() || !Exportable() || !AskWidth()) return false;
  window_->repaint();
  bool result = false;
  QEventLoop wait;
  StartExport(path, false, [&](bool written, const TExportFailure& failure) {
    result = written;
    if (!written) ReportFailure(failure, path);
    wait.quit();
  });
  if (ExportRunning()) wait.exec();
  return result;
}

QString MobileCompletionText(qint64 size) {
  if (size < 100000) return QStringLiteral("携帯端末用データファイルの書き出しが完了しました");
  return QStringLiteral(
      "携帯端末用SWFコンテンツの書き出しが完了しました\r\r※コンテンツのデータサイズが100KB以内に収まっていません。\r"
      "100KBを超えるSWFファイルは一部機種によって閲覧出来なくなる可能性があります\rデータサイズは\r"
      "　「写真のトリミングボックス高さを縮める」\r　「写真の枚数を減らしてみる」\rなどで100KB以内に収まるよう調整して下さい");
}

void TExportCommands::ExportMobileCommand() {
  if (ExportRunning() || !project_.HasItems() || !Exportable(true)) return;
  const QString path = AskTarget(QStringLiteral("kavmobile.swf"));  // dlgMSwfSave
  if (path.isEmpty()) return;
  StartExport(path, true, [this, path](bool written, const TExportFailure& failure) {
    if (!written) {
      ReportFailure(failure, path, true);
      return;
    }
    UserInteraction().Beep();
    UserInteraction().Message(window_, MobileCompletionText(QFileInfo(path).size()), QStringLiteral("処理完了"),
                              QMessageBox::Information, QMessageBox::Ok);
  });
}

void TExportCommands::DesignExportCommand() {
  if (ExportRunning()) return;
  UserInteraction().RunDialog(*templateDialog_);
  QString folder;
  bool open = false;
  templateDialog_->GetResult(folder, open);
  window_->repaint();
  if (folder.isEmpty()) return;
  if (!ExportPcDataFile(QDir(folder).filePath("kavdata.swf"))) return;
  if (open) {
    OpenPageInBrowser(folder, QStringLiteral("kavzoom.html"));
    return;
  }
  UserInteraction().Beep();
  UserInteraction().Message(window_, QStringLiteral("テンプレートデザインデータの書き出しが完了しました"),
                            QStringLiteral("処理完了"), QMessageBox::Information, QMessageBox::Ok);
}

void TExportCommands::HtmlPreviewCommand() {
  if (ExportRunning() || !project_.HasItems() || !Exportable() || !AskWidth()) return;
  window_->repaint();
  std::string error;
  const std::filesystem::path work = GetWorkTempDir(error);
  const QDir prev(QString::fromStdString((work / "prev").string()));
  if (work.empty() || !prev.mkpath(".")) {
    UserInteraction().Beep();
    UserInteraction().Message(window_, QString::fromStdString(error), QStringLiteral("エラー"), QMessageBox::Critical,
                              QMessageBox::Ok);
    return;
  }
  const QDir source(programFolder_.isEmpty() ? QString::fromStdString(GetExeDir().string()) : programFolder_);
  QStringList missing;
  for (const char* name : {"tmp.html", "kavzoom.swf", "kavzoom.js"}) {
    QFile::remove(prev.filePath(name));
    // The old player movie is not needed by our page; its absence is fine.
    if (!QFile::copy(source.filePath(QStringLiteral("kavzoom/") + name), prev.filePath(name)) &&
        QString(name) != "kavzoom.swf")
      missing << source.filePath(QStringLiteral("kavzoom/") + name);
  }
  StartExport(prev.filePath("tmp.swf"), false, [this, prev, missing](bool written, const TExportFailure& failure) {
    if (!written) {
      ReportFailure(failure, prev.filePath("tmp.swf"));
      return;
    }
    if (!missing.isEmpty()) {
      // Without its page the browser would only show an empty error.
      UserInteraction().Beep();
      UserInteraction().Message(window_,
                                QStringLiteral("プレビュー用のページが見つかりません。\n%1").arg(missing.join('\n')),
                                QStringLiteral("エラー"), QMessageBox::Critical, QMessageBox::Ok);
      return;
    }
    OpenPageInBrowser(prev.path(), QStringLiteral("tmp.html"));
  });
}

void TExportCommands::StartExport(const QString& path, bool mobile,
                                  std::function<void(bool written, const TExportFailure&)> done) {
  // Everything the export needs is read from the project here, on its own thread.
  driver_ = std::make_unique<TLayerToSwf>();
  driver_->SetProject(&project_);
  driver_->SetWorkBitmapSize(workArea_.WorkBitmap.Width(), workArea_.WorkBitmap.Height());
  driver_->SetOutputWidth(mobile ? TLayerToSwf::MobileFrameWidth : sizeDialog_->GetSwfWidth());
  driver_->SetMobile(mobile);
  if (!programFolder_.isEmpty()) driver_->SetProgramFolder(programFolder_.toStdString());
  TExportFailure planFailure;
  if (!driver_->Plan(planFailure)) {
    driver_.reset();
    done(false, planFailure);
    emit exportDone(false);
    return;
  }
  cancel_ = false;
  progress_ = std::make_unique<TExecProgress>(window_);
  progress_->SetCancelable(false);
  const int frames = static_cast<int>(driver_->Frames().size());
  // The mobile tools' run counts as one more step after the frames.
  progress_->Setup(QStringLiteral("しばらくお待ちください"), QStringLiteral("コンテンツデータ作成中..."),
                   frames + (mobile ? 1 : 0), 0);
  progress_->Start();
  auto outcome = std::make_shared<TExportFailure>();
  auto written = std::make_shared<bool>(false);
  const std::filesystem::path target = path.toStdString();
  worker_ = QThread::create([this, target, outcome, written, mobile] {
    *written = driver_->MakeFrames(
                   [this](int done) {
                     QMetaObject::invokeMethod(this, [this, done] {
                       if (progress_) progress_->SetPosition(done);
                     }, Qt::QueuedConnection);
                   },
                   cancel_, *outcome) &&
               (mobile ? driver_->WriteMobileMovie(target, cancel_, *outcome) : driver_->WritePcMovie(target, *outcome));
  });
  connect(worker_, &QThread::finished, this, [this, done, outcome, written] {
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
    driver_.reset();
    progress_->Finish();
    progress_.reset();
    done(*written, *outcome);
    emit exportDone(*written);
  });
  worker_->start();
}

void TExportCommands::ReportFailure(const TExportFailure& failure, const QString& target, bool mobile) {
  const QString file = QString::fromStdString(failure.file);
  const QString detail = QString::fromStdString(failure.detail);
  QString text;
  switch (failure.kind) {
    case TExportFailure::Photo:
      text = QStringLiteral("写真を読み込めません。\n%1\n(%2)").arg(file, detail);
      break;
    case TExportFailure::Frame:
      text = QStringLiteral("フレームのファイルを書き込めません。\n%1\n(%2)").arg(file, detail);
      break;
    case TExportFailure::WorkFolder:
      text = detail;
      break;
    case TExportFailure::TooManyFrames:
      text = QStringLiteral("PC用データファイルに入れられる写真は%1枚までです。").arg(TSwfList::MaxFrames);
      break;
    case TExportFailure::ToolMissing:
      text = QStringLiteral("書き出しに必要なファイルが見つかりません。\n%1").arg(file);
      break;
    case TExportFailure::Tool:
      text = QStringLiteral("変換ツールがエラーを返しました。\n%1").arg(detail);
      break;
    case TExportFailure::TimedOut:
      text = QStringLiteral("変換ツールが%1秒以内に終わりませんでした。")
                 .arg(std::chrono::seconds(TLayerToSwf::MobileScriptLimit).count());
      break;
    case TExportFailure::Cancelled:
      return;  // the user asked for it
    default:
      text = QStringLiteral("%1 に書き込めません。\n(%2)").arg(file.isEmpty() ? target : file, detail);
      break;
  }
  UserInteraction().Beep();
  UserInteraction().Message(window_,
                            (mobile ? QStringLiteral("携帯用データファイルを書き出せませんでした。\n\n")
                                    : QStringLiteral("PC用データファイルを書き出せませんでした。\n\n")) +
                                text +
                                QStringLiteral("\n\n書き出し先のファイルは変更されていません。"),
                            QStringLiteral("エラー"), QMessageBox::Critical, QMessageBox::Ok);
}

}  // namespace kav
