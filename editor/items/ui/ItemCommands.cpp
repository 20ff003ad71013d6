/*
 * Carries out the item commands on the project's photos and runs photo imports in the background.
 * The import commands sort or check the chosen files and meet in StartImport, which hides the
 * list, stops its refreshing and hands the files to a worker. ImportDone brings the list back
 * afterwards, also when the user cancelled. A row import leaves its expected totals in rowImport_
 * before it starts, and the row count is changed at the end only if the collection reached them.
 */
#include "editor/items/ui/ItemCommands.h"

#include <QAction>
#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSlider>
#include <QToolButton>
#include <algorithm>
#include <utility>

#include "common/appUtil.h"
#include "desktop/ui/UserInteraction.h"
#include "desktop/ui/appUtilGui.h"
#include "editor/items/ui/uPrjItemLoadThread.h"
#include "editor/items/ui/uflmLayerList.h"
#include "editor/items/ui/ufrmRows.h"
#include "editor/project/Project.h"

namespace kav {

namespace {

// With items present, a, b, c are handed over as c, b, a. Each photo goes in at the same index and
// pushes the earlier ones back, so the collection still reads a, b, c.
QStringList SortedForImport(QStringList paths, bool hadItems) {
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::sort(paths.begin(), paths.end(), [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
  // Each photo goes in right after the active one, so the last inserted comes first.
  if (hadItems) std::reverse(paths.begin(), paths.end());
  return paths;
}

// The photos of each subfolder of `folder` that has any, folders and photos in
// the order a person reads their names ("row2" before "row10"); each is a row.
// Runs of digits compare as numbers, the rest as the collator orders it
// (not every collator backend has a numeric mode).
bool NaturalLess(const QString& a, const QString& b, const QCollator& collator) {
  // i and j walk the two names run by run, a run being the longest stretch of digits or of
  // non-digits. For "row2" and "row10" the runs "row" tie, then 2 and 10 are compared as numbers.
  qsizetype i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const bool da = a[i].isDigit(), db = b[j].isDigit();
    qsizetype ei = i, ej = j;
    while (ei < a.size() && a[ei].isDigit() == da) ++ei;
    while (ej < b.size() && b[ej].isDigit() == db) ++ej;
    const QString pa = a.mid(i, ei - i), pb = b.mid(j, ej - j);
    if (da && db) {
      auto number = [](const QString& run) {  // without its leading zeros
        // Stops before the last digit, so "000" becomes "0" and not an empty run.
        qsizetype k = 0;
        while (k + 1 < run.size() && run[k] == QLatin1Char('0')) ++k;
        return run.mid(k);
      };
      const QString na = number(pa), nb = number(pb);
      // Without leading zeros the longer run is the larger number, and runs of equal length
      // compare digit by digit as text. Nothing is converted to an integer, so a long run cannot
      // overflow.
      if (na.size() != nb.size()) return na.size() < nb.size();
      if (na != nb) return na < nb;
    } else if (const int c = collator.compare(pa, pb); c != 0) {
      return c < 0;
    }
    i = ei, j = ej;
  }
  // One name is used up with all runs equal so far, and the one with less left comes first: "row"
  // before "row2". "a07" and "a7" tie.
  return a.size() - i < b.size() - j;
}

// Only the direct subfolders are searched. Photos lying in the folder itself or deeper down are
// not taken.
std::vector<QStringList> RowFolderPhotos(const QString& folder) {
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  auto byName = [&](QStringList list) {
    std::sort(list.begin(), list.end(), [&](const QString& a, const QString& b) { return NaturalLess(a, b, collator); });
    return list;
  };
  QStringList patterns;
  for (const std::string& ext : PhotoExtensions()) patterns << QStringLiteral("*.") + QString::fromStdString(ext);
  std::vector<QStringList> rows;
  const QDir top(folder);
  for (const QString& sub : byName(top.entryList(QDir::Dirs | QDir::NoDotAndDotDot))) {
    const QDir dir(top.filePath(sub));
    QStringList photos;
    for (const QString& name : byName(dir.entryList(patterns, QDir::Files)))  // the patterns match any case
      photos << dir.filePath(name);
    // No list in the result is empty, which AddRowFolders relies on when it calls front() on a
    // row.
    if (!photos.isEmpty()) rows.push_back(photos);
  }
  return rows;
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
  // Looked up after the question, so the deletion acts on the item that is active once the user
  // has answered.
  const TLayerItemObject* active = layers.ActiveItem();
  if (!active) return;
  layers.Delete(active->Index());
  // A project emptied by the deletion is marked as saved, as in DeleteAll; with photos left it
  // counts as changed.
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
  // An unchanged count leaves no history entry and does not mark the project as changed.
  if (rows == project_.State().rowCount) return;
  // 12 photos in 3 rows make 4 each; 10 in 3 leave a remainder of 1 and are refused with a
  // message.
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

// All checks come before the import starts: rows of equal length, the same length as the project's
// own rows, and names that occur once. A failed check shows its reason and leaves the project as
// it was.
void TItemCommands::AddRowFolders() {
  if (ImportRunning()) return;
  const QString folder = UserInteraction().BrowseForFolder(
      window_, QStringLiteral("段ごとのフォルダー（1段目、2段目…）が入ったフォルダーを選択してください"), QString(), -1, -1);
  if (folder.isEmpty()) return;
  const std::vector<QStringList> rows = RowFolderPhotos(folder);
  auto refuse = [this](const QString& why) {
    UserInteraction().Beep();
    UserInteraction().Message(window_, why, QStringLiteral("確認"), QMessageBox::Warning, QMessageBox::Ok);
  };
  if (rows.empty()) return refuse(QStringLiteral("%1 には写真の入ったフォルダーがありません。").arg(folder));
  const int perRow = static_cast<int>(rows.front().size());
  for (const QStringList& row : rows)
    if (row.size() != perRow)
      return refuse(QStringLiteral("段ごとの写真の枚数が違います（%1 は%2枚、%3 は%4枚）。")
                        .arg(QFileInfo(QFileInfo(rows.front().front()).path()).fileName())
                        .arg(perRow)
                        .arg(QFileInfo(QFileInfo(row.front()).path()).fileName())
                        .arg(row.size()));
  const TProjectState& state = project_.State();
  const int had = project_.Layers().Count();
  // Existing photos count as a single row when RowsHold() is false. With 24 photos in 2 rows, each
  // new folder has to hold 12.
  const int hadRows = had == 0 ? 0 : (state.RowsHold() ? state.rowCount : 1);
  if (had > 0 && had / hadRows != perRow)
    return refuse(QStringLiteral("プロジェクトの段は1段%1枚です。追加する段は1段%2枚です。").arg(had / hadRows).arg(perRow));
  // Photos are known by their file's name: the same name in two rows would be one photo.
  QStringList all;
  // The set catches a name repeated between the folders, IsUniqueItemName one that the project
  // already has. The load would turn such a photo away, and the total that ImportDone compares
  // with would not be reached.
  QSet<QString> names;
  for (const QStringList& row : rows)
    for (const QString& photo : row) {
      const QString name = QFileInfo(photo).fileName();
      if (names.contains(name) || !project_.Layers().IsUniqueItemName(name.toStdString()))
        return refuse(QStringLiteral("同じ名前の写真「%1」が複数あります。名前を変えてから追加してください。").arg(name));
      names.insert(name);
      all << photo;
    }
  // Three folders of 12 added to 24 photos in 2 rows are expected to give 60 photos in 5 rows. Set
  // before the start, since ImportDone reads it.
  rowImport_ = TRowImport{had + static_cast<int>(all.size()), hadRows + static_cast<int>(rows.size())};
  // Added at the end and not after the active photo, so the existing rows stay whole and the new
  // ones follow them.
  StartImport(all, false);
}

void TItemCommands::MoveActiveToRow(int direction) {
  const TProjectState& state = project_.State();
  const TLayerItemObject* active = project_.Layers().ActiveItem();
  if (!active || state.rowCount < 2 || !state.RowsHold()) return;
  // With 12 photos in 3 rows a row holds 4, so the photo at index 5 changes places with index 9 or
  // index 1. From the first row back or the last row on, the target falls outside the list and
  // there is only a beep.
  const int perRow = static_cast<int>(state.photos.size()) / state.rowCount;
  const int from = active->Index(), to = from + direction * perRow;
  if (to < 0 || to >= static_cast<int>(state.photos.size())) {
    UserInteraction().Beep();
    return;
  }
  // Reorder takes the complete order as names, so the swap is made in a copy of the current order
  // and the other photos keep their places.
  std::vector<std::string> names;
  for (const TPhotoState& photo : state.photos) names.push_back(photo.name);
  std::swap(names[static_cast<size_t>(from)], names[static_cast<size_t>(to)]);
  project_.Layers().Reorder(names);
  project_.SetSaved(false);
}

void TItemCommands::RotateLeft() {
  if (!project_.HasItems()) return;
  // The angle is in hundredths of a degree, counter-clockwise: 9000 is a quarter turn to the left.
  project_.SetRotation(project_.Rotation() + 9000);
  project_.SetSaved(false);
}

void TItemCommands::RotateRight() {
  if (!project_.HasItems()) return;
  project_.SetRotation(project_.Rotation() - 9000);
  project_.SetSaved(false);
}

void TItemCommands::AllMonoTargets() {
  // The list rebuilds its rows on every change of the collection while refreshing is on, so it is
  // off until the change is through.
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
  // The density bar takes the focus once it is visible. When the mode ends, the widget holding the
  // focus gives it up.
  if (on) {
    ui_.density->setFocus();
  } else if (QWidget* focused = window_->focusWidget()) {
    focused->clearFocus();
  }
  ui_.list->SetAutoRefresh(true);
}

void TItemCommands::ImportSorted(const QStringList& files) {
  // One value decides both the order and the place of insertion, and the two have to agree: a
  // reversed list added at the end would stay reversed.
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
  // The job holds the worker as a plain pointer, so importer_ must stay until the job has ended.
  import_.Start([worker = importer_.get()](TJobContext& context) { worker->Run(context); }, [this] { ImportDone(); });
}

bool TItemCommands::ImportRunning() const { return import_.Running(); }

void TItemCommands::CancelImport() {
  // Only raises the worker's flag. The load stops before its next photo, and photos already added
  // stay.
  if (TPrjItemLoadThread* worker = Worker()) worker->Cancel();
}

void TItemCommands::StopImport() {
  TPrjItemLoadThread* worker = Worker();
  if (!worker) return;
  // The order matters: Abandon first, so that the worker's last step shows no messages, then Drain
  // until the job has ended, and only then may the worker be destroyed.
  worker->Abandon();
  import_.Drain();
  importer_.reset();
}

void TItemCommands::ImportDone() {
  importer_.reset();
  TLayerManagement& layers = project_.Layers();
  // After an import into an empty project nothing is active yet, so the first item becomes active.
  if (!layers.ActiveItem()) layers.SetActiveIndex(0);
  ui_.list->SetAutoRefresh(true);
  ui_.list->show();
  project_.SetSaved(false);
  if (rowImport_) {
    // Taken out and cleared in one step, so a later plain import does not meet old totals.
    const TRowImport wanted = *std::exchange(rowImport_, std::nullopt);
    // Unreadable photos are in the collection with their mark and count here. A missing or refused
    // photo, or a cancel, leaves the total short, say 59 of 60, and the row count stays as it was.
    if (layers.Count() == wanted.photos) {
      project_.SetRowCount(wanted.rows);
      project_.History().Commit(project_, "rows");
    } else {
      UserInteraction().Beep();
      UserInteraction().Message(window_,
                                QStringLiteral("追加できなかった写真があるため、段に分けていません（%1枚のうち%2枚）。")
                                    .arg(wanted.photos)
                                    .arg(layers.Count()),
                                QStringLiteral("確認"), QMessageBox::Warning, QMessageBox::Ok);
    }
  }
  // Comes last, so receivers find the list shown and the rows settled.
  emit importDone();
}

}  // namespace kav
