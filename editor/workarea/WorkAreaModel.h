#pragma once
// The work area's view state and photo alignment rules: fitting the work
// bitmap into the view, the photo drag and the arrow-key nudge (the project's
// edit history takes them back). Pure arithmetic; the window feeds it pointer positions and sizes.
#include <cstdint>
#include <optional>

#include "editor/items/LayerItemObject.h"

namespace kav {

class TWorkAreaModel {
 public:
  // The scale that fits the work bitmap into the view, and the painted size.
  // Returns true when the painted size changed since the last call.
  bool Fit(int viewWidth, int viewHeight, int workWidth, int workHeight);
  double DisplayScale() const { return displayScale_; }
  int PaintedWidth() const { return paintedWidth_; }
  int PaintedHeight() const { return paintedHeight_; }

  // A left press on the drag surface: true when a drag starts (the caller then
  // runs the drag timer). Nothing starts without items or while locked.
  bool Press(TPoint pointer, bool hasItems, TPoint activeOffset);
  // A pointer move: only computes the offset the next tick applies.
  void Move(TPoint pointer);
  // The left release: true when the photo moved, an edit to record.
  bool Release();
  bool Dragging() const { return dragging_; }
  bool DragMoved() const { return dragMoved_; }
  TPoint DragTargetPosition() const { return dragTarget_; }
  TPoint DragStartPosition() const { return dragStart_; }

  bool ImageLocked() const { return imageLocked_; }
  void SetImageLocked(bool on) { imageLocked_ = on; }

  enum class Arrow { Left, Up, Right, Down };
  // The nudged offset, or nothing when a nudge is not allowed.
  std::optional<TPoint> Nudge(Arrow arrow, bool hasItems, TPoint offset) const;

 private:
  double displayScale_ = 1.0;
  int paintedWidth_ = 0;
  int paintedHeight_ = 0;
  TPoint dragOrigin_;
  TPoint dragStart_;
  TPoint dragTarget_;
  bool dragging_ = false;
  bool dragMoved_ = false;
  bool imageLocked_ = true;
};

}  // namespace kav
