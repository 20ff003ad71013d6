#pragma once
// The main window's designed components and their construction. Each carries
// its name as objectName; nothing here is wired to a command.
#include <QKeySequence>
#include <QString>

class QAction;
class QComboBox;
class QMainWindow;
class QMenu;
class QSlider;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class QWidget;

namespace kav {

class TAnchorPanel;
class TPaintBox;
class TShape;
class TflmLayerList;

struct TfrmMainUi {
  QMenu *F1, *L1, *LM3, *W1, *O1, *H1;
  QAction *FM1, *FM2, *FM3, *FM4, *FM5, *FM7, *FMVideo, *FS4, *FM9, *FMMobilePreview, *FM6;
  QAction *LM1, *LM2, *LM10, *LM3_1, *LM3_2, *LM9, *LMRows, *LMRowFolders, *LMRowPrev, *LMRowNext, *LM4, *LM5, *LM6, *LM7, *LM8;
  QAction *WM7, *WMRedo, *WM1, *WM2, *WM3, *WM4, *WM5, *WM6;
  QAction *WMAutoAlign, *WMFitBox, *WMHotspots, *WMBackdrop, *WMBackdropView, *WMMaskEdge, *WMMaskCheck, *WMSeam, *WMDifference, *WMFlip, *WMReference, *WMNeighbours;
  QAction *OM1, *OM2, *OM8, *OM7, *OM5, *OM4, *OM3;
  QToolBar* tbarMain;
  QToolButton *btnNewProject, *btnProjectOpen, *btnSave, *btnSaveAs, *btnFlashExport, *btnDesignExport,
      *btnMFlashExport;
  QAction* spMobile;
  QAction* mobileButtonAction;  // the tool bar shows and hides btnMFlashExport through it
  QToolButton *btnHTMLPreview, *btnPreview, *btnAutoAlign;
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

  // Creates every component on the window, in the designed layout.
  void BuildUi(QMainWindow* window);

 private:
  void CreateMenus(QMainWindow* window);
  void CreateToolBar(QMainWindow* window);
  void CreateLayerPanel(QWidget* parent);
  void CreateWorkArea(QWidget* parent);
  void CreateToggleButtons(QWidget* parent);
};

}  // namespace kav
