/*
 * Loads a project on the runner's thread: it reads the file, then lets RebuildProject fill the
 * project, with the photo step supplied here as a set of callbacks. Widgets and questions are
 * handed to the GUI thread, and closures that capture locals by reference rely on the worker
 * waiting for each of them. Cancelling only sets flags that the photo sequence polls. Errors,
 * unreadable photos and the search folder stay in fields for the owner to read after the run.
 */
#include "editor/project/ui/uPrjLoadThread.h"

#include <filesystem>

#include <QFileInfo>
#include <QWidget>

#include "common/appUtil.h"
#include "desktop/ui/ExecProgress.h"
#include "desktop/ui/JobRunner.h"
#include "desktop/ui/UserInteraction.h"
#include "desktop/ui/appUtilGui.h"
#include "desktop/ui/ufrmProgressDialog.h"
#include "editor/items/PhotoLoad.h"
#include "editor/items/ui/uflmLayerList.h"
#include "editor/project/PrjLoad.h"
#include "editor/project/PrjRead.h"
#include "editor/project/Project.h"

namespace kav {

namespace {

QString FolderOf(const QString& path) {
  return QString::fromStdString(ExtractFolder(path.toStdString()));
}

// A folder that happens to have the photo's name does not count.
bool FileExists(const QString& path) { return QFileInfo(path).isFile(); }

}  // namespace

TPrjLoadThread::TPrjLoadThread() = default;

TPrjLoadThread::~TPrjLoadThread() = default;

void TPrjLoadThread::SetMainWindow(QWidget* window, TProject* project, TflmLayerList* list) {
  if (!window || !project || !list) return;
  window_ = window;
  project_ = project;
  list_ = list;
}

void TPrjLoadThread::OnGuiThread(const std::function<void()>& work) { context_->OnGuiThread(work); }

void TPrjLoadThread::Run(TJobContext& context) {
  context_ = &context;
  if (!window_ || !project_ || projectFile_.isEmpty()) return;
  TProjectState file;
  std::string error;
  int32_t itemCount = -1;
  if (!ReadProjectFile(projectFile_.toStdString(), file, error, &itemCount)) readError_ = QString::fromStdString(error);
  if (itemCount != -1 && itemCount != 0) {
    OnGuiThread([&] {
      list_->hide();
      list_->SetAutoRefresh(false);
      searchFolder_.clear();
    });
  }
  // The entries the file has (a count beyond them is not work to show).
  const int maximum = static_cast<int>(file.photos.size());
  // The progress range starts at 1 from two photos on: 5 entries run from 1 to 5, a single one
  // from 0 to 1.
  const int minimum = maximum > 1 ? 1 : 0;
  OnGuiThread([&] {
    progress_ = std::make_unique<TExecProgress>(window_);
    progress_->OnCancel = [this](TExecProgress&) { Cancel(); };
    progress_->Setup(QStringLiteral("しばらくお待ちください"), QStringLiteral("データ読み込み中..."), maximum, minimum);
    progress_->Start();
  });
  TPhotoLoadHooks hooks;
  hooks.onOwnerThread = [this](const std::function<void()>& work) { OnGuiThread(work); };
  size_t current = 0;
  hooks.resolveMissing = [&](const std::string& stored) {
    QString resolved;
    // `current` is the index last set by `before`. With 3 photos, index 1 gives 2, so more follow;
    // index 2 gives 3, the last one.
    const bool notLastItem = current + 1 != file.photos.size();
    OnGuiThread([&] { resolved = ResolvePath(QString::fromStdString(stored), notLastItem); });
    return resolved.toStdString();
  };
  TPhotoSequence sequence;
  sequence.before = [&](size_t index) {
    current = index;
    OnGuiThread([&] { progress_->StepIt(); });
  };
  sequence.cancelled = [this] { return cancelled_.load(); };
  bool givenUp = false;
  sequence.after = [&](size_t, const TPhotoAdded& added) {
    // A missing photo ends the sequence and, through givenUp, the whole rebuild. An unreadable one
    // is only noted and the load goes on.
    if (added.outcome == TPhotoOutcome::Missing) {
      givenUp = true;
      return false;
    }
    if (added.outcome == TPhotoOutcome::Unreadable) unreadable_ << QString::fromStdString(added.Named());
    return true;
  };
  TRebuildSteps steps;
  steps.onOwnerThread = hooks.onOwnerThread;
  steps.photos = [&](const std::vector<TPhotoRequest>& requests) {
    LoadPhotos(project_->Layers(), requests, hooks, sequence);
    OnGuiThread([&] {
      progress_->Finish();
      progress_.reset();
    });
    // Given up in the file dialog: the load ends here and leaves nothing.
    return !givenUp && !abandoned_;
  };
  if (!RebuildProject(*project_, file, steps)) return;
  // A plain cancel does not fail the photo step by itself, so this can also run for a cancelled
  // load; ProjectLoadDone then empties the project and resets the title.
  OnGuiThread([&] {
    list_->SetAutoRefresh(true);
    list_->show();
    window_->setWindowTitle(QStringLiteral("Kavelin (%1)").arg(projectFile_));
  });
}

QString TPrjLoadThread::AskForPhoto(const QString& name) {
  // The empty answer counts as giving up, so an abandoned load unwinds without opening a dialog.
  if (abandoned_) return {};
  TFileDialogRequest request;
  request.title = name + QStringLiteral("が見つかりません。適切なファイルを指示してください。");
  request.filter = PhotoFileFilter();
  return UserInteraction().OpenFileName(window_, request);
}

QString TPrjLoadThread::ResolvePath(const QString& stored, bool notLastItem) {
  if (FileExists(stored)) return stored;
  const QString name = QString::fromStdString(ExtractItemName(stored.toStdString()));
  if (!searchFolder_.isEmpty()) {
    // Plain joining works because the folder keeps its separator: "photos/" and "a.jpg" give
    // "photos/a.jpg".
    const QString candidate = searchFolder_ + name;
    if (FileExists(candidate)) return candidate;
    const QString picked = AskForPhoto(name);
    if (picked.isEmpty()) {
      Cancel();
      return {};
    }
    // Once a folder is being searched, a later pick moves the search to its own folder without
    // asking again.
    searchFolder_ = FolderOf(picked);
    return picked;
  }
  progress_->Finish();
  progress_->Start();
  const QString picked = AskForPhoto(name);
  if (picked.isEmpty()) {
    Cancel();
    return {};
  }
  if (notLastItem) {
    progress_->Finish();
    if (UserInteraction().Message(window_, QStringLiteral("以後の画像ファイルも同じフォルダから検索しますか？"),
                                  QStringLiteral("確認"), QMessageBox::NoIcon,
                                  QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
      searchFolder_ = FolderOf(picked);
    progress_->Start();
  } else {
    // With no photo left to search for, the question is skipped. The folder is still recorded,
    // because ProjectLoadDone marks the project unsaved when it is not empty.
    searchFolder_ = FolderOf(picked);
  }
  return picked;
}

}  // namespace kav
