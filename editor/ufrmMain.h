#pragma once
// The editor's main window: menu, tool bars, item panel, work area and the
// routing of every command.
#include <QMainWindow>
#include <QPointer>
#include <QThread>
#include <QStringList>
#include <memory>

#include "common/Bitmap24.h"
#include "editor/FormManagement.h"
#include "editor/items/LayerManagement.h"
#include "editor/project/PrjSave.h"
#include "editor/workarea/BandManagement.h"
#include "editor/workarea/GuideManagement.h"
#include "editor/workarea/WorkAreaModel.h"

class QAction;
class QComboBox;
class QMenu;
class QPainter;
class QMouseEvent;
class QSlider;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;

namespace kav {

class TAnchorPanel;
class TPaintBox;
class TShape;
class TfrmAbout;
class TflmLayerList;
class TGuideShape;

struct TMainOptions {
  QStringList arguments;  // without the program name
  bool showSplash = true;
};

class TfrmMain : public QMainWindow {
  Q_OBJECT
 public:
  explicit TfrmMain(const TMainOptions& options = {}, QWidget* parent = nullptr);
  ~TfrmMain() override;

  // Designed components; each carries its name as objectName.
  QMenu *F1, *L1, *LM3, *W1, *O1, *H1;
  QAction *FM1, *FM2, *FM3, *FM4, *FM5, *FM7, *FS4, *FM9, *FM6;
  QAction *LM1, *LM2, *LM10, *LM3_1, *LM3_2, *LM9, *LM4, *LM5, *LM6, *LM7, *LM8;
  QAction *WM7, *WM1, *WM2, *WM3, *WM4, *WM5, *WM6;
  QAction *OM1, *OM2, *OM8, *OM7, *OM5, *OM4, *OM3;
  QToolBar* tbarMain;
  QToolButton *btnNewProject, *btnProjectOpen, *btnSave, *btnSaveAs, *btnFlashExport, *btnDesignExport,
      *btnMFlashExport;
  QAction* spMobile;
  QToolButton *btnHTMLPreview, *btnPreview;
  QComboBox* cmbFrameRate;
  QWidget* pnlLayer;
  QToolBar *tbarLayer1, *tbarLayer2;
  QToolButton *btnLayerNew, *btnLayerTrash, *btnLayerTrashAll, *btnLayerUp, *btnLayerDown, *btnLayerReverse,
      *btnLayerRotate1, *btnLayerRotate2;
  TflmLayerList* flmLayer;
  QToolButton *btnLayerMono, *btnAllVisible, *btnAllUnVisible;
  QSlider* tBarNoudo;
  TAnchorPanel* pnlMain;
  TShape *shpHoGuide, *shpVerGuide, *shpMain, *shpDummy;
  TPaintBox *pboxMain, *pboxDrag;
  QMenu* pmenuWorkArea;
  QAction *pMenuWork1, *pMenuWork2, *pMenuWork3, *pMenuWork4, *pMenuWork5, *pMenuWork6;
  QToolButton *btnImageLock, *btnTrimShow, *btnTrimLock, *btnGuideShow, *btnGuideLock;
  QStatusBar* sbarMain;
  QTimer* timDrag;

  // Window state.
  QString StartupProjectPath;
  QString ProjectPath;
  Bitmap24 WorkBitmap;

  TLayerManagement& Layers() { return *layers_; }
  TFormManagement& FormManagement() { return *formManagement_; }
  TWorkAreaModel& WorkArea() { return workArea_; }
  TGuideManagement& Guides() { return *guides_; }
  TBandManagement& Band() { return *band_; }
  static constexpr TBandCorners DefaultCorners{0.05, 0.05, 0.95, 0.95};

  // Commands of the shell.
  void FM6Click();
  void OM8Click();
  void OM5Click();
  void OM4Click();
  void OM3Click();
  void OM7Click();
  void btnLayerMonoClick();
  void LM6Click();
  void btnSaveClick();
  void btnSaveAsClick();
  void btnNewProjectClick();
  void btnProjectOpenClick();
  void btnImageLockClick();
  void WM1Click();

  // Item commands.
  void btnLayerNewClick();
  void btnLayerTrashClick();
  void btnLayerTrashAllClick();
  void btnLayerUpClick();
  void btnLayerDownClick();
  void btnLayerReverseClick();
  void btnLayerRotate1Click();
  void btnLayerRotate2Click();
  void btnAllVisibleClick();
  void btnAllUnVisibleClick();
  void ItemImportDone();
  // Starts the background import of photo files (sorted by the caller).
  void StartItemImport(const QStringList& files, bool insertAfterActive);

  // The work area.
  void pboxMainPaint(QPainter& painter);
  void pboxDragMouseDown(QMouseEvent* e);
  void pboxDragMouseMove(QMouseEvent* e);
  void pboxDragMouseUp(QMouseEvent* e);
  void timDragTimer();
  void WM7Click();
  void tBarNoudoChange();
  // The arrow-key nudge; true when the key was an arrow that moved the photo.
  bool FormKeyDown(int key);
  void FormMouseWheel(bool down);
  void pnlMainCanResize(QSize size);

  // Guide lines and the trimming box.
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

  // Listeners and events.
  void LayerChanged();
  void FilesDropped(const QStringList& paths);
  void FormActivate();
  void CheckMobileTools();
  void ShowFirstRunWelcome();
  // The close question; true when the window may close.
  bool CloseQuery();
  // Empties the project: no items, rotation 0, no current path.
  void ResetProject();
  void SetCaption(const QString& projectPath);

  // Writes the project file; reports a failure to the user and returns false.
  std::function<bool(const QString& path)> ProjectWriter;
  // The open project as the project file lists it.
  TProjectData CollectProject();
  // Told when the painted size of the work bitmap changes (guides, trimming box).
  std::function<void(int width, int height)> OnPaintedAreaChanged;
  // False while the preview plays.
  bool EditingAllowed() const;

 signals:
  // Hand-offs to the background workers of photo import and project load.
  void itemImportDone();
  void projectLoadRequested(const QString& path);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void CreateMenus();
  void CreateToolBar();
  void CreateLayerPanel();
  void CreateWorkArea();
  void CreateToggleButtons();
  void StartProjectLoad(const QString& path);
  // A menu item toggles its button, then runs the button's handler.
  void ToggleAndRun(QToolButton* button, void (TfrmMain::*handler)());
  // Beeps and asks a "確認" question with OK and Cancel; true for OK.
  bool AskOkCancel(const QString& question);
  // With unsaved items, asks whether they may be dropped for another project.
  bool MayDiscardForLoad();
  // Empties the project and hands the file to the project load.
  void OpenProjectFile(QString path);
  // The save dialog, then SaveTo; nothing when it is cancelled.
  void SaveUnderNewName();
  // Writes the project; on success it counts as saved under that name.
  void SaveTo(const QString& path);  // a copy: the command-line path it may get is cleared here
  void ShowSplash();
  QAction* MenuItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut = {});
  QToolButton* ToolButton(const char* name, const QString& hint, const char* icon, QWidget* parent);

  std::unique_ptr<TLayerManagement> layers_;
  std::unique_ptr<TFormManagement> formManagement_;
  TWorkAreaModel workArea_;
  std::unique_ptr<TGuideManagement> guides_;
  std::unique_ptr<TBandManagement> band_;
  // A guide being dragged out of a ruler.
  struct TRulerDrag {
    bool active = false;
    int last = 0;
    TGuideShape* guide = nullptr;
  } hoRuler_, verRuler_;
  QSize lastPanelSize_;
  void RulerDown(QMouseEvent* e, int type, TRulerDrag& drag);
  void RulerMove(QMouseEvent* e, int type, TRulerDrag& drag);
  void RulerUp(QMouseEvent* e, TRulerDrag& drag);
  bool shownOnce_ = false;
  QString sampleFolder_;  // where the next open dialog starts, once
  QPointer<QThread> importWorker_;
  bool closeAfterImport_ = false;
  QAction* mobileButtonAction_ = nullptr;
};

}  // namespace kav
