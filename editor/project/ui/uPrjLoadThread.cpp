#include "editor/project/ui/uPrjLoadThread.h"

#include <filesystem>
#include <future>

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
  TProjectState file;
  std::string error;
  int32_t itemCount = -1;
  if (!ReadProjectFile(projectFile_.toStdString(), file, error, &itemCount)) readError_ = QString::fromStdString(error);
  TLayerManagement& layers = project_->Layers();
  OnGuiThread([&] {
    project_->Guides().Assign(file.guides);
    project_->SetCorners(file.corners);
  });
  if (itemCount != -1 && itemCount != 0) {
    OnGuiThread([&] {
      list_->hide();
      list_->SetAutoRefresh(false);
      searchFolder_.clear();
    });
  }
  // The entries the file has (a count beyond them is not work to show).
  const int maximum = static_cast<int>(file.photos.size());
  const int minimum = maximum > 1 ? 1 : 0;
  OnGuiThread([&] {
    progress_ = std::make_unique<TExecProgress>(window_);
    progress_->OnCancel = [this](TExecProgress&) { Cancel(); };
    progress_->Setup(QStringLiteral("しばらくお待ちください"), QStringLiteral("データ読み込み中..."), maximum, minimum);
    progress_->Start();
  });
  // While one photo is added, the next one that is where the file says decodes
  // beside it: two at a time, joining the collection in the file's order.
  struct TAhead {
    size_t index = 0;
    std::string path;
    double scale = 0;
    std::future<std::optional<TDecodedPhoto>> photo;
  } ahead;
  auto startAhead = [&](size_t from) {
    double scale = 0;
    OnGuiThread([&] { scale = layers.Count() > 0 ? layers.GetWorkScale() : 0.0; });
    if (scale <= 0) return;  // the first photo sets the scale
    for (size_t j = from; j < file.photos.size(); ++j) {
      const std::string& path = file.photos[j].path;
      if (path.empty()) continue;
      std::error_code ec;
      if (!std::filesystem::is_regular_file(path, ec)) return;  // its question comes in its turn
      ahead.index = j, ahead.path = path, ahead.scale = scale;
      ahead.photo = std::async(std::launch::async, [path, scale] { return TLayerItemObject::DecodePhoto(path, scale); });
      return;
    }
  };
  for (size_t i = 0; i < file.photos.size(); ++i) {
    const TPhotoState& entry = file.photos[i];
    OnGuiThread([&] { progress_->StepIt(); });
    if (entry.path.empty()) continue;
    const bool notLastItem = i + 1 != file.photos.size();
    TPhotoRequest request{entry, std::nullopt};
    std::future<std::optional<TDecodedPhoto>> mine;
    std::string minePath;
    double mineScale = 0;
    if (ahead.photo.valid() && ahead.index == i) mine = std::move(ahead.photo), minePath = ahead.path, mineScale = ahead.scale;
    request.decoded = [&](const std::string& path, double scale) {
      if (mine.valid() && path == minePath && scale == mineScale) return mine.get();
      if (mine.valid()) mine.wait();
      return TLayerItemObject::DecodePhoto(path, scale);
    };
    if (!ahead.photo.valid()) startAhead(i + 1);
    TPhotoLoadHooks hooks;
    hooks.onOwnerThread = [this](const std::function<void()>& work) { OnGuiThread(work); };
    hooks.resolveMissing = [&](const std::string& stored) {
      QString resolved;
      OnGuiThread([&] { resolved = ResolvePath(QString::fromStdString(stored), notLastItem); });
      return resolved.toStdString();
    };
    const TPhotoAdded added = AddPhoto(layers, request, hooks);
    if (added.outcome == TPhotoOutcome::Missing) {
      // Given up in the file dialog: the load ends here and leaves nothing.
      OnGuiThread([&] {
        progress_->Finish();
        progress_.reset();
      });
      return;
    }
    if (added.outcome == TPhotoOutcome::Unreadable) unreadable_ << QString::fromStdString(added.Named());
    if (mine.valid()) mine.wait();  // not taken: the photo was resolved elsewhere or is a duplicate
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
