/*
 * Runs a batch for the window, one file at a time on the job runner's thread, with a progress
 * window in front. Run takes the plan from PlanBatch, passes the files left undecided to
 * TImageChange::Convert and keeps the counts that the form reads afterwards. Whatever touches a
 * widget is sent through OnGuiThread, while a cancel travels the other way through an atomic flag
 * that the loop reads before each file.
 */
#include "batch/ui/PixlotteThread.h"

#include <QThread>
#include <QWidget>

#include "common/appUtil.h"
#include "desktop/ui/ExecProgress.h"
#include "desktop/ui/JobRunner.h"
#include "desktop/ui/UserInteraction.h"
#include "desktop/ui/ufrmProgressDialog.h"

namespace kav {

TProgBarCtl::TProgBarCtl(QWidget* owner) : progress_(std::make_unique<TExecProgress>(owner)) {}

TProgBarCtl::~TProgBarCtl() = default;

void TProgBarCtl::Init(const QString& caption, const QString& message, int minimum, int maximum) {
  // Setup takes the maximum before the minimum, the other way round from Init.
  progress_->Setup(caption, message, maximum, minimum);
}

void TProgBarCtl::Show(std::function<void()> onCancel) {
  progress_->OnCancel = [onCancel](TExecProgress&) { onCancel(); };
  progress_->Start();
}

void TProgBarCtl::SetPosition(int position) { progress_->SetPosition(position); }

void TProgBarCtl::Close() { progress_->Finish(); }

TPixlotteThread::TPixlotteThread(QWidget* owner, QStringList files, TBatchOptions options)
    : owner_(owner), files_(std::move(files)), options_(std::move(options)) {}

TPixlotteThread::~TPixlotteThread() = default;

void TPixlotteThread::Run(TJobContext& context) {
  // Leaves completed_ false, so the form reports no finished run.
  if (options_.outputFolder.empty() || files_.isEmpty()) return;
  // The work passed on captures locals by reference, so it must have run before this call returns.
  auto OnGuiThread = [&context](const std::function<void()>& work) { context.OnGuiThread(work); };
  OnGuiThread([&] {
    progress_ = std::make_unique<TProgBarCtl>(owner_);
    progress_->Init(QStringLiteral("処理中です　しばらくお待ちください"), QStringLiteral("画像処理中..."), 0,
                    static_cast<int>(files_.size()));
    progress_->Show([this] { RequestCancel(); });
  });
  done_ = failCount_ = 0;
  completed_ = true;
  std::vector<std::string> sources;
  for (const QString& file : files_) sources.push_back(file.toStdString());
  for (const TBatchItem& item : PlanBatch(sources, options_)) {
    // Moved on before the file is converted: of 3 files, the bar stands at 3 while the last one is
    // in work.
    OnGuiThread([&] { progress_->SetPosition(++done_); });
    QThread::msleep(PauseMs);
    // Read once per file, after the pause: the file being converted finishes first.
    if (cancelRequested_) {
      // Files already written stay, and those not reached are not counted as failures.
      completed_ = false;
      break;
    }
    const std::string& source = item.source;
    const std::filesystem::path& output = item.output;
    std::error_code ec;
    // Refused before any work: a second file of one name, an original not to be replaced, a taken name.
    if (item.decided || (!options_.overwrite && std::filesystem::exists(output, ec))) {
      // A taken name is caught here before Convert would decode the source; Convert tests it again
      // just before saving.
      ++failCount_;
      continue;
    }
    TImageChange change;
    change.SetSize(options_.size);
    const auto outcome =
        change.Convert(source, output, options_.fitWidth, options_.skipEnlarging, options_.overwrite);
    if (outcome == TImageChange::Outcome::Unsupported) {
      const QString name = QString::fromStdString(output.filename().string());
      const int dot = name.lastIndexOf('.');
      // The last dot and what follows: "a.b.psd" gives ".psd", and a name without a dot gives an
      // empty text.
      const QString ext = dot >= 0 ? name.mid(dot) : QString();
      OnGuiThread([&] {
        UserInteraction().Message(progress_->Progress().Dialog(),
                                  QStringLiteral("拡張子%1は未対応です。").arg(ext), QStringLiteral("エラー"),
                                  QMessageBox::Critical, QMessageBox::Ok);
      });
    }
    if (outcome != TImageChange::Outcome::Written) ++failCount_;
  }
  // Reached after a cancel as well, so the progress window is closed and released on the GUI
  // thread in both cases.
  OnGuiThread([&] {
    progress_->Close();
    progress_.reset();
  });
}

}  // namespace kav
