#pragma once
// The trimming box: one rectangle for the whole project, kept in normalised
// corners, shown by inverting controls over the work area.
#include <array>
#include <functional>

#include "editor/workarea/BandGeometry.h"

class QWidget;

namespace kav {

class TBandCorner;
class TBandLabel;
class TBandLine;
class TBandShadow;

class TBandManagement {
 public:
  TBandManagement() = default;
  TBandManagement(const TBandManagement&) = delete;
  TBandManagement& operator=(const TBandManagement&) = delete;

  // Creates the controls on the panel: shadows, lines, corners, move handle.
  void Attach(QWidget* parent);
  void SetAreaOrigin(int left, int top);
  void SetAreaSize(int width, int height);
  void SetCorners(const TBandCorners& corners);
  TBandCorners GetCorners() const { return geometry_.Corners(); }
  TPixelRect GetPixelRect() const { return geometry_.PixelRect(); }
  void SetVisible(bool on);
  bool GetVisible() const { return visible_; }
  void SetShadowVisible(bool on);
  bool GetShadowVisible() const { return shadowVisible_; }
  void SetLocked(bool on);
  bool GetLocked() const { return locked_; }
  void Layout(bool reorder);

  TBandCorner* Corner(int i) const { return corners_[static_cast<size_t>(i)]; }
  TBandLabel* MoveHandle() const { return moveHandle_; }
  TBandLine* Line(int i) const { return lines_[static_cast<size_t>(i)]; }
  TBandShadow* Shadow(int i) const { return shadows_[static_cast<size_t>(i)]; }

  std::function<void()> OnChange;

 private:
  void CornerMoved(TBandCorner& corner);
  void CornerReleased();
  void MoveHandlePressed();
  void MoveHandleMoved();
  void MoveHandleReleased();

  QWidget* parent_ = nullptr;
  TBandGeometry geometry_;
  std::array<TBandShadow*, 4> shadows_{};  // children of the panel
  std::array<TBandLine*, 4> lines_{};
  std::array<TBandCorner*, 4> corners_{};
  TBandLabel* moveHandle_ = nullptr;
  TPoint lastMoveHandlePosition_;
  bool visible_ = true;
  bool shadowVisible_ = false;
  bool locked_ = false;
};

}  // namespace kav
