/*
 * Imports a list of photo files as one job and tells the user at the end which were not taken. Run
 * turns each path into a request, and LoadPhotos works through them, calling back for the progress
 * step, the cancel check and the outcome. The outcomes are gathered on the worker and shown in one
 * closing call on the GUI thread. The window, the collection and the paths have to be set before
 * Run.
 */
#include "editor/items/ui/uPrjItemLoadThread.h"

#include <QThread>
#include <QWidget>
#include <optional>

#include "common/appUtil.h"
#include "desktop/ui/ExecProgress.h"
#include "desktop/ui/JobRunner.h"
#include "desktop/ui/UserInteraction.h"
#include "desktop/ui/ufrmProgressDialog.h"
#include "editor/items/LayerManagement.h"
#include "editor/items/PhotoLoad.h"

namespace kav {

namespace {

QString PhotoFormatList() {
  QStringList names;
  for (const std::string& e : PhotoExtensions()) names << QString::fromStdString(e);
  return names.join(' ');
}

}  // namespace

TPrjItemLoadThread::TPrjItemLoadThread() = default;

TPrjItemLoadThread::~TPrjItemLoadThread() = default;

void TPrjItemLoadThread::SetMainWindow(QWidget* window, TLayerManagement* collection) {
  // The two are set together or not at all. Without them Run returns at once.
  if (!window || !collection) return;
  window_ = window;
  collection_ = collection;
}

// Usable only once Run has stored the context.
void TPrjItemLoadThread::OnGuiThread(const std::function<void()>& work) { context_->OnGuiThread(work); }

void TPrjItemLoadThread::Run(TJobContext& context) {
  context_ = &context;
  // The flag starts false at creation; a cancel that comes before the thread runs still counts.
  if (!window_ || !collection_) return;
  const int maximum = static_cast<int>(paths_.size());
  // Where the next photo goes when inserting: right after the item that was
  // active at the start. Every insertion lies behind that item, so its place holds.
  int insertAt = 0;
  OnGuiThread([&] {
    progress_ = std::make_unique<TExecProgress>(window_);
    progress_->OnCancel = [this](TExecProgress&) { Cancel(); };
    progress_->Setup(QStringLiteral("しばらくお待ちください"), QStringLiteral("データ読み込み中..."), maximum, 0);
    progress_->Start();
    if (insertAfterActive_)
      if (const TLayerItemObject* active = collection_->ActiveItem()) insertAt = active->Index() + 1;
  });
  rejected_ = 0;
  // Each list feeds its own message at the end; photos refused for their name are only counted, in
  // rejected_.
  QStringList unreadable, lineBreaks, otherFormats;
  // A path that cannot be a photo stays in the list without one: it takes its
  // step and its pause like the others.
  std::vector<TPhotoRequest> requests;
  for (const QString& path : paths_) {
    std::optional<int> at;
    // The index is the same for every request: with item 2 active, each photo goes in at 3 and
    // pushes the earlier ones back. The caller therefore passes the files in reverse.
    if (insertAfterActive_) at = insertAt;
    const std::string file = path.toStdString();
    // A line break in a path could never be written to the project file.
    const bool lineBreak = path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r'));
    if (lineBreak)
      lineBreaks << path;
    else if (!IsImageFile(file))
      otherFormats << QString::fromStdString(ExtractItemName(file));
    requests.push_back({TPhotoState::FromPath(lineBreak || !IsImageFile(file) ? std::string() : file), at});
  }
  // resolveMissing stays empty, so a file that is gone is reported as Missing and not looked for
  // elsewhere.
  TPhotoLoadHooks hooks;
  hooks.onOwnerThread = [this](const std::function<void()>& work) { OnGuiThread(work); };
  TPhotoSequence sequence;
  sequence.before = [this](size_t) {
    OnGuiThread([&] { progress_->StepIt(); });
    // Sleeps on the worker, outside the GUI call, so the window can go on handling events.
    QThread::msleep(PauseMs);
  };
  sequence.cancelled = [this] { return cancelled_.load(); };
  sequence.after = [&](size_t, const TPhotoAdded& added) {
    // An unreadable photo is in the collection with its mark, a missing one is not, yet both are
    // listed for the user.
    switch (added.outcome) {
      case TPhotoOutcome::NotUnique: ++rejected_; break;
      case TPhotoOutcome::Unreadable:
      case TPhotoOutcome::Missing: unreadable << QString::fromStdString(added.Named()); break;
      case TPhotoOutcome::Added: break;
    }
    // A photo that fails does not end the sequence.
    return true;
  };
  LoadPhotos(*collection_, requests, hooks, sequence);
  // Also reached after a cancel. The progress goes first, even for an abandoned import, and the
  // messages follow only if the window is staying.
  OnGuiThread([&] {
    progress_->Finish();
    progress_.reset();
    if (abandoned_) return;
    ReportUnreadablePhotos(window_, unreadable);
    if (!lineBreaks.isEmpty()) {
      UserInteraction().Beep();
      QStringList shown;
      // Works on a copy, as replace and remove change the string. A break of carriage return and
      // line feed shows as one ↵.
      for (QString p : lineBreaks) shown << p.replace(QLatin1Char('\n'), QStringLiteral("↵")).remove(QLatin1Char('\r'));
      UserInteraction().Message(window_,
                                QStringLiteral("ファイル名に改行を含むファイルは登録できません。\n\n") + shown.join('\n'),
                                QStringLiteral("確認"), QMessageBox::Warning, QMessageBox::Ok);
    }
    // At most 15 names are listed; with 18 the last line gives the other 3 as a number.
    if (!otherFormats.isEmpty()) {
      UserInteraction().Beep();
      UserInteraction().Message(window_,
                                QStringLiteral("次のファイルは写真の形式ではないため登録できませんでした。\n"
                                               "登録できる形式: %1\n\n")
                                        .arg(PhotoFormatList()) +
                                    otherFormats.mid(0, 15).join('\n') +
                                    (otherFormats.size() > 15 ? QStringLiteral("\nほか%1個").arg(otherFormats.size() - 15)
                                                              : QString()),
                                QStringLiteral("確認"), QMessageBox::Warning, QMessageBox::Ok);
    }
    if (rejected_ > 0) {
      UserInteraction().Beep();
      UserInteraction().Message(window_,
                                QStringLiteral("登録できなかったファイルが%1個ありました。\n同一ファイル名などのアイテムは登録出来ません。")
                                    .arg(rejected_),
                                QStringLiteral("確認"), QMessageBox::Warning, QMessageBox::Ok);
    }
  });
}

}  // namespace kav
