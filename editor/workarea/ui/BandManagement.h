#pragma once
// The trimming box: the project's one rectangle, shown by inverting controls
// over the work area and edited by dragging them. The corners live in the
// project; the box follows every change of them and hands each finished drag
// back to the project.
#include <array>
#include <functional>

#include "common/Signal.h"
#include "editor/workarea/BandGeometry.h"

class QWidget;

namespace kav {

class TBandCorner;
class TBandLabel;
class TBandLine;
class TBandShadow;
class TProject;

class TBandManagement {
 public:
  explicit TBandManagement(TProject& project);
  TBandManagement(const TBandManagement&) = delete;
  TBandManagement& operator=(const TBandManagement&) = delete;

  // Creates the controls on the panel: shadows, lines, corners, move handle.
  void Attach(QWidget* parent);
  void SetAreaOrigin(int left, int top);
  void SetAreaSize(int width, int height);
  // The project's corners; setting them sets the project's.
  void SetCorners(const TBandCorners& corners);
  TBandCorners GetCorners() const;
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

  // A drag of the box ended and the project has its new corners.
  std::function<void()> OnChange;

 private:
  void CornerMoved(TBandCorner& corner);
  void CornerReleased();
  void MoveHandlePressed();
  void MoveHandleMoved();
  void MoveHandleReleased();

  void Commit();
  void ShowCorners(const TBandCorners& corners);

  TProject& project_;
  TSignal<const TBandCorners&>::TSubscription cornersShown_;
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
