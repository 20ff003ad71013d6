/*
 * Draws one guide as a thin blue widget and lets the pointer drag it. The guide's scale in the
 * list is the lasting value, and Layout works out the pixel position from it when area, margins or
 * scale change. A drag runs the other way: MoveTo limits the pixel position, SetPosition turns it
 * into a scale for the list, and Layout places the line again. On release the guide may have its
 * manager delete it.
 */
#include "editor/workarea/ui/GuideShape.h"

#include <QMouseEvent>
#include <QPainter>

#include "editor/workarea/GuideList.h"
#include "editor/workarea/ui/GuideManagement.h"

namespace kav {

TGuideShape::TGuideShape(QWidget* parent, TGuideManagement* manager, TGuideList* list)
    : QWidget(parent), manager_(manager), list_(list) {}

void TGuideShape::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(rect(), QColor(0, 0, 255));
}

// An index past the list's end reads as scale 0 here and as vertical in GetGuideType.
double TGuideShape::GetScale() const {
  return index_ < list_->Count() ? list_->At(index_).scale : 0.0;
}

int TGuideShape::GetGuideType() const {
  return index_ < list_->Count() ? list_->At(index_).type : static_cast<int>(GuideVertical);
}

void TGuideShape::Layout() {
  QWidget* parent = parentWidget();
  if (!parent || index_ >= list_->Count()) return;
  const int type = GetGuideType();
  position_ = GuidePositionFromScale(type, GetScale(), area_);
  if (type == GuideHorizontal) {
    setCursor(Qt::SplitVCursor);
    // The line spans the panel less both margins: a panel 800 wide with margins 25 and 5 gives a
    // line starting at 25 and 770 long.
    setGeometry(startMargin_, position_, parent->width() - startMargin_ - endMargin_, 1);
  } else {
    setCursor(Qt::SplitHCursor);
    setGeometry(position_, startMargin_, 1, parent->height() - startMargin_ - endMargin_);
  }
}

void TGuideShape::SetPosition(int position) {
  list_->SetScale(index_, GuideScaleFromPosition(GetGuideType(), position, area_));
  Layout();
}

void TGuideShape::SetScale(double scale) {
  list_->SetScale(index_, scale);
  Layout();
}

void TGuideShape::SetAreaSize(int width, int height) {
  if (width > 0) area_.width = width;
  if (height > 0) area_.height = height;
  Layout();
}

void TGuideShape::SetAreaOrigin(int left, int top) {
  area_.left = left;
  area_.top = top;
  Layout();
}

void TGuideShape::SetStartMargin(int margin) {
  startMargin_ = margin;
  Layout();
}

void TGuideShape::SetEndMargin(int margin) {
  endMargin_ = margin;
  Layout();
}

void TGuideShape::PressAt(QPoint panelPoint) {
  if (locked_) return;
  if (OnPress) OnPress(*this);
  pressPoint_ = panelPoint;
  pressPosition_ = pos();
  dragging_ = true;
}

// Only the axis across the line counts. A horizontal guide at y 98, pressed at y 100 and dragged
// to y 130, asks for 128 before the limit is applied.
void TGuideShape::MoveTo(QPoint panelPoint) {
  if (locked_ || !dragging_ || !parentWidget()) return;
  const int type = GetGuideType();
  if (type == GuideHorizontal)
    position_ = GuideLimitPosition(panelPoint.y() - pressPoint_.y() + pressPosition_.y(), height(),
                                   parentWidget()->height());
  else
    position_ = GuideLimitPosition(panelPoint.x() - pressPoint_.x() + pressPosition_.x(), width(),
                                   parentWidget()->width());
  SetPosition(position_);
}

void TGuideShape::ReleaseAt() {
  if (locked_) return;
  if (dragging_ && OnRelease) OnRelease(*this);
  dragging_ = false;
  // Deletion comes last, after OnRelease, and the manager defers freeing the widget, so this
  // method can still return normally.
  if (GuideRemovedOnRelease(x(), y(), area_) && manager_) manager_->Delete(index_);
}

void TGuideShape::mousePressEvent(QMouseEvent* e) {
  // Panel coordinates stay still while the line moves under the pointer; the widget's own would
  // shift with it.
  PressAt(mapToParent(e->position().toPoint()));
  e->accept();
}

void TGuideShape::mouseMoveEvent(QMouseEvent* e) {
  MoveTo(mapToParent(e->position().toPoint()));
  e->accept();
}

void TGuideShape::mouseReleaseEvent(QMouseEvent* e) {
  ReleaseAt();
  e->accept();
}

}  // namespace kav
