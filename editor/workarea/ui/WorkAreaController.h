#pragma once
// The work area of the main window: the work bitmap and its view, the photo
// drag with its timer, undo and arrow-key nudge, the density bar, the rulers,
// the guide lines and the trimming box with their toggles.
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "common/Bitmap24.h"
#include "editor/project/Project.h"
#include "editor/workarea/WorkAreaModel.h"

class QAction;
class QMouseEvent;
class QPainter;
class QStatusBar;
class QTimer;
class QWidget;

namespace kav {

class TAnchorPanel;
class TBandManagement;
class TGuideManagement;
class TGuideShape;
class TPaintBox;
class TProject;
class TShape;
class TSpotMarks;

// The widgets the work area owns: its panel, the picture and the drag surface
// on it, the two rulers, the drag timer, the history's two commands, and the
// status bar that says why a photo does not move.
struct TWorkAreaView {
  TAnchorPanel* panel;
  TPaintBox* picture;
  TShape* horizontalRuler;
  TShape* verticalRuler;
  QTimer* dragTimer;
  QAction* undo;
  QAction* redo;
  QStatusBar* status;
};

class TWorkAreaController {
 public:
  TWorkAreaController(QWidget* window, const TWorkAreaView& view, TProject& project);
  ~TWorkAreaController();

  Bitmap24 WorkBitmap;
  TWorkAreaModel& Model() { return model_; }
  TGuideManagement& Guides() { return *guides_; }
  TBandManagement& Band() { return *band_; }

  // False while the preview plays.
  bool EditingAllowed() const;
  // Asked by EditingAllowed; everything is allowed until it is set.
  std::function<bool()> EditingAllowedQuery;

  void Paint(QPainter& painter);
  void DragDown(QMouseEvent* e);
  void DragMove(QMouseEvent* e);
  void DragUp(QMouseEvent* e);
  void DragTick();
  // The edit history's steps back and forth (Ctrl+Z; Ctrl+Y or Ctrl+Shift+Z).
  void Undo();
  void Redo();
  // The undo and redo commands as the history allows (they follow the project).
  void UpdateHistoryCommands();
  // The overlay's density in percent.
  void DensityChanged(int percent);
  void ImageLockChanged(bool locked);
  // What the status bar says when a drag or an arrow meets a locked photo,
  // naming the lock's command and key as the menu does.
  static QString LockedNotice();
  // The arrow-key nudge; true when the key was an arrow that moved the photo
  // or that said in the status bar why it cannot.
  bool Nudge(int key);
  void PanelResized(QSize size);
  // The item collection changed: no undo, render, repaint.
  void LayerChanged();

  void RulerDown(QMouseEvent* e, int type);
  void RulerMove(QMouseEvent* e, int type);
  void RulerUp(QMouseEvent* e, int type);
  void GuideShowChanged(bool shown);
  void GuideLockChanged(bool locked);
  void DeleteAllGuides();
  void TrimShowChanged(bool shown);
  void TrimLockChanged(bool locked);
  void ShowOverlays(bool box, bool guides);
  void GuideChanged();
  void BandChanged();
  // The hotspots' dialog; what it changes is one step.
  void EditHotspots();
  // The backdrop's dialog; what it changes is one step.
  void EditBackdrop();
  // The work area shows the active photo alone, its trimming box as its frame
  // will come out with the project's backdrop (or as it is).
  void ShowBackdrop(bool on);
  // In that view, the mask's edge drawn over the frame (what the key takes for the product's outline).
  void ShowMaskEdge(bool on);
  // Checks every photo's backdrop mask (a dialog with progress); the photo the
  // user picked to look at, or -1.
  int CheckMasks();
  TSpotMarks& Spots() { return *spots_; }
  // A finished edit: one step of the history, and the project has changed.
  void Edited(const std::string& label, bool merge = false);
  void RenderAndRepaint();

 private:
  TProject::TStateSignal::TSubscription historyShown_;
  // A guide being dragged out of a ruler.
  struct TRulerDrag {
    bool active = false;
    int last = 0;
    TGuideShape* guide = nullptr;
  };
  TRulerDrag& Ruler(int type);
  // The empty backdrop's photo at the work area's size, read again only when its name or that size changes.
  const Bitmap24& ReferenceAt(const std::string& path, int width, int height);

  QWidget* window_;
  TWorkAreaView ui_;
  TProject& project_;
  TWorkAreaModel model_;
  std::unique_ptr<TGuideManagement> guides_;
  std::unique_ptr<TBandManagement> band_;
  std::unique_ptr<TSpotMarks> spots_;
  TRulerDrag hoRuler_, verRuler_;
  QSize lastPanelSize_;
  bool maskEdge_ = false;
  struct TReference {
    std::string path;
    int width = 0, height = 0;
    Bitmap24 picture;
  } reference_;
};

}  // namespace kav
