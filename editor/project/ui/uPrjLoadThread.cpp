#include "editor/project/ui/uPrjLoadThread.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QWidget>

#include "common/appUtil.h"
#include "desktop/ui/ExecProgress.h"
#include "desktop/ui/UserInteraction.h"
#include "desktop/ui/appUtilGui.h"
#include "desktop/ui/ufrmProgressDialog.h"
#include "editor/items/PhotoLoad.h"
#include "editor/items/ui/uflmLayerList.h"
#include "editor/project/PrjRead.h"
#include "editor/project/Project.h"

namespace kav {

namespace {

QString FolderOf(const QString& path) {
  return QString::fromStdString(ExtractFolder(path.toStdString()));
}

bool FileExists(const QString& path) { return QFileInfo(path).isFile(); }

}  // namespace

TPrjLoadThread::TPrjLoadThread() = default;

TPrjLoadThread::~TPrjLoadThread() { wait(); }

void TPrjLoadThread::SetMainWindow(QWidget* window, TProject* project, TflmLayerList* list, QObject* gateway) {
  if (!window || !project || !list) return;
  window_ = window;
  project_ = project;
  list_ = list;
  gateway_ = gateway ? gateway : window;
}

void TPrjLoadThread::OnGuiThread(const std::function<void()>& work) {
  QMetaObject::invokeMethod(gateway_, work, Qt::BlockingQueuedConnection);
}

void TPrjLoadThread::run() {
  if (!window_ || !project_ || projectFile_.isEmpty()) return;
  TProjectRecord file;
  std::string error;
  if (!ReadProjectFile(projectFile_.toStdString(), file, error)) readError_ = QString::fromStdString(error);
  TLayerManagement& layers = project_->Layers();
  OnGuiThread([&] {
    project_->Guides().Assign(file.guides);
    project_->SetCorners(file.corners);
  });
  const int32_t itemCount = file.itemCount;
  if (itemCount != -1 && itemCount != 0) {
    OnGuiThread([&] {
      list_->hide();
      list_->SetAutoRefresh(false);
      searchFolder_.clear();
    });
  }
  // The entries the file has (a count beyond them is not work to show).
  const int maximum = static_cast<int>(file.items.size());
  const int minimum = maximum > 1 ? 1 : 0;
  OnGuiThread([&] {
    progress_ = std::make_unique<TExecProgress>(window_);
    progress_->OnCancel = [this](TExecProgress&) { Cancel(); };
    progress_->Setup(QStringLiteral("しばらくお待ちください"), QStringLiteral("データ読み込み中..."), maximum, minimum);
    progress_->Start();
  });
  for (size_t i = 0; i < file.items.size(); ++i) {
    const TProjectRecordItem& entry = file.items[i];
    OnGuiThread([&] { progress_->StepIt(); });
    if (entry.name.empty()) continue;
    const bool notLastItem = i + 1 != file.items.size();
    TPhotoLoadHooks hooks;
    hooks.onOwnerThread = [this](const std::function<void()>& work) { OnGuiThread(work); };
    hooks.resolveMissing = [&](const std::string& stored) {
      QString resolved;
      OnGuiThread([&] { resolved = ResolvePath(QString::fromStdString(stored), notLastItem); });
      return resolved.toStdString();
    };
    const TPhotoAdded added = AddPhoto(layers, {entry.name, entry.offset, std::nullopt}, hooks);
    if (added.outcome == TPhotoOutcome::Missing) {
      // Given up in the file dialog: the load ends here and leaves nothing.
      OnGuiThread([&] {
        progress_->Finish();
        progress_.reset();
      });
      return;
    }
    if (added.outcome == TPhotoOutcome::Unreadable) unreadable_ << QString::fromStdString(added.Named());
    if (cancelled_) break;
  }
  OnGuiThread([&] {
    progress_->Finish();
    progress_.reset();
  });
  if (abandoned_) return;
  OnGuiThread([&] {
    window_->repaint();
    layers.SetActiveIndex(0);
    project_->SetRotation(file.rotation);
    list_->SetAutoRefresh(true);
    list_->show();
    window_->setWindowTitle(QStringLiteral("Kavelin (%1)").arg(projectFile_));
  });
}

QString TPrjLoadThread::AskForPhoto(const QString& name) {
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
    const QString candidate = searchFolder_ + name;
    if (FileExists(candidate)) return candidate;
    const QString picked = AskForPhoto(name);
    if (picked.isEmpty()) {
      Cancel();
      return {};
    }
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
    searchFolder_ = FolderOf(picked);
  }
  return picked;
}

}  // namespace kav
