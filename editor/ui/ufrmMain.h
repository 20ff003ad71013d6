#pragma once
// The editor's main window. It owns the open project and one controller per
// subsystem; every command handler forwards to the controller that does it.
#include <QMainWindow>
#include <QStringList>
#include <memory>
#include <vector>

#include "editor/project/Project.h"
#include "editor/ui/ufrmMainUi.h"

class QAbstractButton;
class QMouseEvent;
class QPainter;

namespace kav {

class TAlignCommands;
class TBandManagement;
class TFormManagement;
class TGuideManagement;
class TItemCommands;
class TProjectCommands;
class TShellCommands;
class TSystemStatus;
class TDataPreview;
class TExportCommands;
class TWorkAreaController;
class TWorkAreaModel;

struct TMainOptions {
  QStringList arguments;  // without the program name
  bool showSplash = true;
  bool embeddedBrowser = true;  // the design dialog's live preview
  QString programFolder;        // designs, preview pages, mobile tools; empty: the program's own
};

class TfrmMain : public QMainWindow, public TfrmMainUi {
  Q_OBJECT
 public:
  explicit TfrmMain(const TMainOptions& options = {}, QWidget* parent = nullptr);
  ~TfrmMain() override;

  static constexpr TBandCorners DefaultCorners = TProject::DefaultCorners;

  TProject& Project() { return project_; }
  // What the work area paints and where (its size on the panel, the display
  // scale, the photo lock): the one view state no control reports.
  const TWorkAreaModel& WorkArea() const;

  // One row per command: the menu item, tool button and pop-up item that share
  // one handler. A menu or pop-up item of a toggle button first toggles it.
  // What a command's controls follow besides their handler.
  enum TCommandFlag : unsigned {
    NeedsItems = 1,       // enabled exactly while the project has photos
    LockedInPreview = 2,  // disabled while the preview plays
  };
  // A command: its menu item, tool button, pop-up item and handler, with its
  // flags. Rows without a handler carry only flags for controls that are no
  // command themselves (menus, the density bar, the frame-rate list).
  struct TCommandRoute {
    QAction* menu;
    QAbstractButton* button;
    QAction* popup;
    void (TfrmMain::*handler)();
    unsigned flags = 0;
    QWidget* control = nullptr;
  };
  std::vector<TCommandRoute> CommandTable();
  // Every widget and action of the rows that carry `flag`.
  void ControlsWith(unsigned flag, QList<QWidget*>& widgets, QList<QAction*>& actions);

  // The shell.
  void FM6Click();
  void OM8Click();
  void OM5Click();
  void OM4Click();
  void OM3Click();
  void OM7Click();
  void FormActivate();
  void CheckMobileTools();
  // Says once when the per-user folder for settings cannot be made.
  void CheckUserDataFolder();
  void ShowFirstRunWelcome();
  bool CloseQuery();

  // Project commands.
  void btnNewProjectClick();
  void btnProjectOpenClick();
  void btnSaveClick();
  void btnSaveAsClick();
  void FilesDropped(const QStringList& paths);
  void ProjectLoadDone();

  // Item commands.
  void btnLayerNewClick();
  void btnLayerTrashClick();
  void btnLayerTrashAllClick();
  void btnLayerUpClick();
  void btnLayerDownClick();
  void btnLayerReverseClick();
  void LMRowsClick();
  void LMRowFoldersClick();
  void LMRowPrevClick();
  void LMRowNextClick();
  void btnLayerRotate1Click();
  void btnLayerRotate2Click();
  void btnLayerMonoClick();
  void LM6Click();
  void btnAllVisibleClick();
  void btnAllUnVisibleClick();
  void ItemImportDone();
  // Starts the background import of photo files in the given order.
  void StartItemImport(const QStringList& files, bool insertAfterActive);
  void LayerChanged();

  // The work area.
  void pboxMainPaint(QPainter& painter);
  void pboxDragMouseDown(QMouseEvent* e);
  void pboxDragMouseMove(QMouseEvent* e);
  void pboxDragMouseUp(QMouseEvent* e);
  void timDragTimer();
  void WM7Click();
  void WMRedoClick();
  void btnImageLockClick();
  void WM1Click();
  void tBarNoudoChange();
  bool FormKeyDown(int key);
  void FormMouseWheel(bool down);
  void pnlMainCanResize(QSize size);
  void shpHoGuideMouseDown(QMouseEvent* e);
  void shpHoGuideMouseMove(QMouseEvent* e);
  void shpHoGuideMouseUp(QMouseEvent* e);
  void shpVerGuideMouseDown(QMouseEvent* e);
  void shpVerGuideMouseMove(QMouseEvent* e);
  void shpVerGuideMouseUp(QMouseEvent* e);
  void btnGuideShowClick();
  void WM4Click();
  void btnGuideLockClick();
  void WM5Click();
  void WM6Click();
  void btnTrimShowClick();
  void WM2Click();
  void btnTrimLockClick();
  void WM3Click();
  void GuideChanged();
  void BandChanged();
  // Alignment: the automatic one, the black-free box, the comparisons.
  void btnAutoAlignClick();
  void WMFitBoxClick();
  void WMHotspotsClick();
  void WMBackdropClick();
  void WMBackdropViewClick();
  void WMMaskCheckClick();
  void WMMaskEdgeClick();
  void WMSeamClick();
  void WMDifferenceClick();
  void WMFlipClick();
  void WMReferenceClick();
  void WMNeighboursClick();

  // The simple preview.
  void btnPreviewClick();
  void OM2Click();
  void pMenuWork1Click();
  void cmbFrameRateChange();

  // The exports.
  void btnFlashExportClick();
  void FM5Click();
  void btnMFlashExportClick();
  void FM9Click();
  void FMMobilePreviewClick();
  // A video of the spin at the frame rate the preview plays at.
  void FMVideoClick();
  void btnHTMLPreviewClick();
  void btnDesignExportClick();
  void FM7Click();
  void OM1Click();
  // The PC data file at `path` after the size dialog; true when it was written.
  bool ExportPcDataFile(const QString& path);

 signals:
  // Hand-offs to the background workers of photo import, project load and export.
  void itemImportDone();
  void exportDone(bool written);
  void projectLoadRequested(const QString& path);
  void projectLoadDone();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void WireCommands();
  void WireWorkArea();
  // Closes once a running import or load has ended after being cancelled.
  void CloseIfAsked();
  // A menu item toggles its button, then runs the button's handler.
  void ToggleAndRun(QAbstractButton* button, void (TfrmMain::*handler)());

  TProject project_;
  std::unique_ptr<TShellCommands> shell_;
  std::unique_ptr<TFormManagement> formManagement_;
  std::unique_ptr<TWorkAreaController> workArea_;
  std::unique_ptr<TAlignCommands> align_;
  std::unique_ptr<TItemCommands> items_;
  std::unique_ptr<TProjectCommands> projects_;
  std::unique_ptr<TSystemStatus> systemStatus_;
  std::unique_ptr<TDataPreview> preview_;
  std::unique_ptr<TExportCommands> exports_;
  TLayerManagement::TChangeSignal::TSubscription layerChanges_;
  bool shownOnce_ = false;
  bool closeAfterWork_ = false;
};

}  // namespace kav
