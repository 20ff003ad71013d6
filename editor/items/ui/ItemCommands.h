#pragma once
// The item commands of the main window (add, delete, order, rotation,
// monochrome overlay) and the lifetime of the background photo import.
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

#include "desktop/ui/JobRunner.h"

class QAction;
class QWidget;

namespace kav {

class TPrjItemLoadThread;
class TProject;
class TflmLayerList;

// The widgets the item commands own: the item list, and the monochrome
// overlay's density bar, its two commands and their buttons.
struct TItemView {
  TflmLayerList* list;
  QWidget* density;
  QAction* monoMenu;
  QAction* allVisibleMenu;
  QAction* allUnVisibleMenu;
  QWidget* allVisible;
  QWidget* allUnVisible;
};

class TItemCommands : public QObject {
  Q_OBJECT
 public:
  TItemCommands(QWidget* window, const TItemView& view, TProject& project);
  // A running import is stopped and has ended before the commands go.
  ~TItemCommands() override;

  void AddPhotos();
  void DeleteActive();
  void DeleteAll();
  void MoveActiveUp();
  void MoveActiveDown();
  void Reverse();
  // How many rows (camera heights) the photos make; refused when the photos do not fill them evenly.
  void SetRows();
  // Adds a row per subfolder of a folder the user picks (folders and photos
  // by name); the rows become the project's once every photo is in.
  void AddRowFolders();
  // Swaps the active photo with the one at its place in the row before (-1) or after (1).
  void MoveActiveToRow(int direction);
  void RotateLeft();
  void RotateRight();
  void AllMonoTargets();
  void NoMonoTargets();
  // Follows the mono button: on or off.
  void MonoModeChanged(bool on);

  // Sorts the photo files by name and imports them, after the active item when
  // the project has items.
  void ImportSorted(const QStringList& files);
  // Imports the files in the given order.
  void StartImport(const QStringList& files, bool insertAfterActive);
  bool ImportRunning() const;
  void CancelImport();
  // Cancels a running import and serves its calls onto this thread until it
  // has ended; nothing of it outlives this call.
  void StopImport();

 signals:
  // After an import has ended and the window has taken back the list.
  void importDone();

 private:
  void ImportDone();

  QWidget* window_;
  TItemView ui_;
  TProject& project_;
  TPrjItemLoadThread* Worker() const { return importer_.get(); }
  std::unique_ptr<TPrjItemLoadThread> importer_;
  // A row import under way: the photos and rows the project has when every photo is in.
  struct TRowImport {
    int photos = 0, rows = 0;
  };
  std::optional<TRowImport> rowImport_;
  TJobRunner import_;  // after the import it runs: stopped before the import goes
};

}  // namespace kav
