#pragma once
// The alignment commands of the work area: the automatic alignment dialog,
// the box that keeps black out of every frame, and the ways to compare two
// photos (the loop seam, the difference, the flip while a key is held, the
// overlay of the neighbours).
#include <QObject>
#include <QTimer>
#include <memory>

#include "editor/items/LayerManagement.h"

class QAction;
class QPainter;
class QWidget;

namespace kav {

class TProject;
class TWorkAreaController;

struct TAlignView {
  QAction* autoAlign;
  QAction* fitBox;
  QAction* seam;
  QAction* difference;
  QAction* flip;
  QAction* reference;
  QAction* neighbours;
};

class TAlignCommands : public QObject {
  Q_OBJECT
 public:
  static constexpr int FlipMs = 125;  // about four changes a second each way
  static constexpr int FlipKey = Qt::Key_F;

  TAlignCommands(QWidget* window, const TAlignView& view, TProject& project, TWorkAreaController& workArea);
  ~TAlignCommands() override;

  // Opens the dialog; true when its alignment was applied.
  bool AutoAlign();
  void FitBoxToCoverage();
  void SeamChanged(bool on);
  void DifferenceChanged(bool on);
  void FlipChanged(bool on);
  void SetReference();
  // While on, the overlay is the active photo's neighbours.
  void NeighboursOnly(bool on);
  // The flip key: held, the active and the reference photo take turns.
  bool KeyDown(int key, bool autoRepeat);
  bool KeyUp(int key, bool autoRepeat);
  // The largest black-free box as a thin outline over the painted work bitmap.
  void PaintCoverage(QPainter& painter, int paintedWidth, int paintedHeight) const;
  // Comparisons end when the photos change under them.
  void LayersChanged();

 private:
  void SetCompare(TCompareView view);
  void FlipTick();

  QWidget* window_;
  TAlignView ui_;
  TProject& project_;
  TWorkAreaController& workArea_;
  QTimer flipTimer_;
  bool flipShowsReference_ = false;
  TCompareView steady_ = TCompareView::None;  // what shows between flips
};

}  // namespace kav
