/*
 * Keeps the trimming box's controls, its working geometry and the project's corners in agreement.
 * During a drag just the geometry and the controls change; the release commits the corners to the
 * project and then calls OnChange. Changes made in the project come back through a subscription to
 * ShowCorners, which updates the view and writes nothing back. Attach creates the controls, and a
 * non-null moveHandle_ is the sign that it has run.
 */
#include "editor/workarea/ui/BandManagement.h"

#include <QWidget>

#include "editor/project/Project.h"
#include "editor/workarea/ui/BandControls.h"

namespace kav {

TBandManagement::TBandManagement(TProject& project) : project_(project) {
  geometry_.SetCorners(project_.Corners());
  cornersShown_ = project_.SubscribeCorners("trimming box", [this](const TBandCorners& c) { ShowCorners(c); });
}

void TBandManagement::ShowCorners(const TBandCorners& corners) {
  geometry_.SetCorners(corners);
  Layout(false);
}

TBandCorners TBandManagement::GetCorners() const { return project_.Corners(); }

// The project gets the corners before OnChange runs, so a listener that records the project sees
// the finished box.
void TBandManagement::Commit() {
  project_.SetCorners(geometry_.Corners());
  if (OnChange) OnChange();
}

void TBandManagement::Attach(QWidget* parent) {
  parent_ = parent;
  for (auto& s : shadows_) s = new TBandShadow(parent);
  for (auto& l : lines_) l = new TBandLine(parent);
  for (int i = 0; i < 4; ++i) {
    corners_[static_cast<size_t>(i)] = new TBandCorner(parent, &geometry_, i);
    corners_[static_cast<size_t>(i)]->OnMove = [this](TBandCorner& c) { CornerMoved(c); };
    corners_[static_cast<size_t>(i)]->OnRelease = [this](TBandCorner&) { CornerReleased(); };
  }
  moveHandle_ = new TBandLabel(parent, &geometry_);
  moveHandle_->OnPress = [this](TBandCorner&) { MoveHandlePressed(); };
  moveHandle_->OnMove = [this](TBandCorner&) { MoveHandleMoved(); };
  moveHandle_->OnRelease = [this](TBandCorner&) { MoveHandleReleased(); };
  for (QWidget* w : std::initializer_list<QWidget*>{shadows_[0], shadows_[1], shadows_[2], shadows_[3], lines_[0],
                                                    lines_[1], lines_[2], lines_[3], corners_[0], corners_[1],
                                                    corners_[2], corners_[3], moveHandle_})
    w->raise();  // in creation order: the move handle ends up on top
  SetShadowVisible(false);
  SetVisible(visible_);
  Layout(false);
}

void TBandManagement::SetAreaOrigin(int left, int top) {
  geometry_.SetAreaOrigin(left, top);
  Layout(false);
}

void TBandManagement::SetAreaSize(int width, int height) {
  geometry_.SetAreaSize(width, height);
  Layout(false);
}

void TBandManagement::SetCorners(const TBandCorners& corners) {
  project_.SetCorners(corners);
  ShowCorners(corners);  // also when unchanged: a drag in between may have moved the controls
}

void TBandManagement::SetVisible(bool on) {
  // Before Attach the request is dropped and visible_ keeps its value, which Attach then applies.
  if (!moveHandle_) return;
  visible_ = on;
  for (auto* l : lines_) l->setVisible(on);
  for (auto* c : corners_) c->setVisible(on);
  moveHandle_->setVisible(on);
}

void TBandManagement::SetShadowVisible(bool on) {
  shadowVisible_ = on;
  for (auto* s : shadows_)
    if (s) s->setVisible(on);
}

void TBandManagement::SetLocked(bool on) {
  locked_ = on;
  for (auto* c : corners_)
    if (c) c->SetLocked(on);
  if (moveHandle_) moveHandle_->SetLocked(on);
}

void TBandManagement::Layout(bool reorder) {
  geometry_.Layout(reorder);
  if (!moveHandle_) return;
  for (int i = 0; i < 4; ++i) corners_[static_cast<size_t>(i)]->CentreAt(geometry_.CornerCentre(i));
  for (int i = 0; i < 4; ++i) {
    const TControlBox b = geometry_.LineBox(i);
    lines_[static_cast<size_t>(i)]->setGeometry(b.left, b.top, b.width, b.height);
  }
  const TPoint handle = geometry_.MoveHandleTopLeft();
  moveHandle_->move(handle.x, handle.y);
  // The handle's new place becomes the base for the next drag step; otherwise the layout's own
  // move of the handle would count as dragging.
  lastMoveHandlePosition_ = handle;
  // The shadows are fitted to the panel's size, so a resized panel needs a new layout.
  for (int i = 0; i < 4; ++i) {
    const TControlBox b = geometry_.ShadowBox(i, parent_->width(), parent_->height());
    shadows_[static_cast<size_t>(i)]->setGeometry(b.left, b.top, b.width, b.height);
  }
}

void TBandManagement::CornerMoved(TBandCorner& corner) {
  geometry_.CornerMoved(corner.Corner(), corner.GetCentre());
  Layout(false);
}

void TBandManagement::CornerReleased() {
  // Reordering is asked for on release and not during the drag, while the dragged control is still
  // addressed by its corner number.
  Layout(true);
  Commit();
}

void TBandManagement::MoveHandlePressed() { lastMoveHandlePosition_ = {moveHandle_->x(), moveHandle_->y()}; }

// Shifts the whole box by the handle's travel since the last step: from (200, 150) to (207, 148)
// moves it by 7 and -2. The layout may put the handle elsewhere, so its place is read again
// afterwards.
void TBandManagement::MoveHandleMoved() {
  geometry_.MoveBy(moveHandle_->x() - lastMoveHandlePosition_.x, moveHandle_->y() - lastMoveHandlePosition_.y);
  Layout(false);
  lastMoveHandlePosition_ = {moveHandle_->x(), moveHandle_->y()};
}

void TBandManagement::MoveHandleReleased() {
  Layout(false);
  Commit();
}

}  // namespace kav
