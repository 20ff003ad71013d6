#include "editor/items/ui/ItemCommands.h"

#include <QAction>
#include <QCollator>
#include <QSlider>
#include <QToolButton>
#include <algorithm>

#include "desktop/ui/UserInteraction.h"
#include "desktop/ui/appUtilGui.h"
#include "editor/items/ui/uPrjItemLoadThread.h"
#include "editor/items/ui/uflmLayerList.h"
#include "editor/items/ui/ufrmRows.h"
#include "editor/project/Project.h"

namespace kav {

namespace {

QStringList SortedForImport(QStringList paths, bool hadItems) {
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::sort(paths.begin(), paths.end(), [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
  // Each photo goes in right after the active one, so the last inserted comes first.
  if (hadItems) std::reverse(paths.begin(), paths.end());
  return paths;
}

}  // namespace

TItemCommands::TItemCommands(QWidget* window, const TItemView& view, TProject& project)
    : window_(window), ui_(view), project_(project) {}

TItemCommands::~TItemCommands() { StopImport(); }

void TItemCommands::AddPhotos() {
  TFileDialogRequest request;
  request.title = QStringLiteral("プロジェクトに追加する画像ファイルを選択してください");
  request.filter = PhotoFileFilter();
  const QStringList chosen = UserInteraction().OpenFileNames(window_, request);
  if (!chosen.isEmpty()) ImportSorted(chosen);
}

void TItemCommands::DeleteActive() {
  TLayerManagement& layers = project_.Layers();
  if (layers.Count() == 0) return;
  if (!AskOkCancel(window_, QStringLiteral("アクティブアイテムを削除します。よろしいですか？"))) return;
  const TLayerItemObject* active = layers.ActiveItem();
  if (!active) return;
  layers.Delete(active->Index());
  if (layers.Count() == 0)
    project_.SetSaved(true);
  else
    project_.SetSaved(false);
}

void TItemCommands::DeleteAll() {
  if (project_.Layers().Count() == 0) return;
  if (!AskOkCancel(window_, QStringLiteral("プロジェクトアイテムを全て削除します。よろしいですか？\n（取り消しは出来ません。再度確認して下さい）")))
    return;
  project_.Layers().Clear();
  project_.SetSaved(true);
}

void TItemCommands::MoveActiveUp() {
  const TLayerItemObject* active = project_.Layers().ActiveItem();
  if (!active) return;
  project_.Layers().MoveItem(active->Index(), 0);
  project_.SetSaved(false);
}

void TItemCommands::MoveActiveDown() {
  const TLayerItemObject* active = project_.Layers().ActiveItem();
  if (!active) return;
  project_.Layers().MoveItem(active->Index(), 1);
  project_.SetSaved(false);
}

void TItemCommands::Reverse() {
  project_.Layers().Reverse();
  project_.SetSaved(false);
}

void TItemCommands::SetRows() {
  const int photos = project_.Layers().Count();
  if (photos == 0) return;
  TfrmRows dialog(window_, project_.State().rowCount, photos);
  if (!UserInteraction().RunDialog(dialog) || dialog.result() != QDialog::Accepted) return;
  const int rows = dialog.Rows();
  if (rows == project_.State().rowCount) return;
  if (photos % rows != 0) {
    UserInteraction().Beep();
    UserInteraction().Message(window_,
                              QStringLiteral("写真%1枚は%2段に同じ枚数ずつ分けられません。").arg(photos).arg(rows),
                              QStringLiteral("確認"), QMessageBox::Warning, QMessageBox::Ok);
    return;
  }
  project_.SetRowCount(rows);
  project_.History().Commit(project_, "rows");
  project_.SetSaved(false);
}

void TItemCommands::RotateLeft() {
  if (!project_.HasItems()) return;
  project_.SetRotation(project_.Rotation() + 9000);
  project_.SetSaved(false);
}

void TItemCommands::RotateRight() {
  if (!project_.HasItems()) return;
  project_.SetRotation(project_.Rotation() - 9000);
  project_.SetSaved(false);
}

void TItemCommands::AllMonoTargets() {
  ui_.list->SetAutoRefresh(false);
  project_.Layers().SetAllMonoTarget(true);
  ui_.list->SetAutoRefresh(true);
}

void TItemCommands::NoMonoTargets() {
  ui_.list->SetAutoRefresh(false);
  project_.Layers().SetAllMonoTarget(false);
  ui_.list->SetAutoRefresh(true);
}

void TItemCommands::MonoModeChanged(bool on) {
  ui_.list->SetAutoRefresh(false);
  project_.Layers().SetMonoMode(on ? 1 : 0);
  ui_.allVisible->setVisible(on);
  ui_.allUnVisible->setVisible(on);
  ui_.monoMenu->setChecked(on);
  ui_.allVisibleMenu->setEnabled(on);
  ui_.allUnVisibleMenu->setEnabled(on);
  ui_.density->setVisible(on);
  if (on) {
    ui_.density->setFocus();
  } else if (QWidget* focused = window_->focusWidget()) {
    focused->clearFocus();
  }
  ui_.list->SetAutoRefresh(true);
}

void TItemCommands::ImportSorted(const QStringList& files) {
  const bool hadItems = project_.HasItems();
  StartImport(SortedForImport(files, hadItems), hadItems);
}

void TItemCommands::StartImport(const QStringList& files, bool insertAfterActive) {
  if (ImportRunning()) return;  // the window is disabled while one runs
  ui_.list->hide();
  ui_.list->SetAutoRefresh(false);
  importer_ = std::make_unique<TPrjItemLoadThread>();
  importer_->SetInsertAfterActive(insertAfterActive);
  importer_->SetMainWindow(window_, &project_.Layers());
  importer_->SetPaths(files);
  import_.Start([worker = importer_.get()](TJobContext& context) { worker->Run(context); }, [this] { ImportDone(); });
}

bool TItemCommands::ImportRunning() const { return import_.Running(); }

void TItemCommands::CancelImport() {
  if (TPrjItemLoadThread* worker = Worker()) worker->Cancel();
}

void TItemCommands::StopImport() {
  TPrjItemLoadThread* worker = Worker();
  if (!worker) return;
  worker->Abandon();
  import_.Drain();
  importer_.reset();
}

void TItemCommands::ImportDone() {
  importer_.reset();
  TLayerManagement& layers = project_.Layers();
  if (!layers.ActiveItem()) layers.SetActiveIndex(0);
  ui_.list->SetAutoRefresh(true);
  ui_.list->show();
  project_.SetSaved(false);
  emit importDone();
}

}  // namespace kav
