/*
 * Gives the work area widgets that hold no editing logic of their own. Painting and pointer events
 * go to handlers set by the owner, and an unset handler is skipped. The panel refits its children
 * on each resize, then tells its owner.
 */
#include "editor/workarea/ui/WorkAreaWidgets.h"

#include <QContextMenuEvent>
#include <QMenu>

#include <QMouseEvent>
#include <QPainter>

namespace kav {

TPaintBox::TPaintBox(const QString& name, QWidget* parent) : QWidget(parent) { setObjectName(name); }

void TPaintBox::contextMenuEvent(QContextMenuEvent* e) {
  if (ContextMenu) ContextMenu->popup(e->globalPos());
}

void TPaintBox::paintEvent(QPaintEvent*) {
  if (!OnPaint) return;
  QPainter p(this);
  OnPaint(p);
}

void TPaintBox::mousePressEvent(QMouseEvent* e) {
  if (OnMouseDown) OnMouseDown(e);
  QWidget::mousePressEvent(e);
}

void TPaintBox::mouseMoveEvent(QMouseEvent* e) {
  if (OnMouseMove) OnMouseMove(e);
  QWidget::mouseMoveEvent(e);
}

void TPaintBox::mouseReleaseEvent(QMouseEvent* e) {
  if (OnMouseUp) OnMouseUp(e);
  QWidget::mouseReleaseEvent(e);
}

TShape::TShape(const QString& name, QColor brush, QColor pen, QWidget* parent) : TPaintBox(name, parent) {
  OnPaint = [this, brush, pen](QPainter& p) {
    p.fillRect(rect(), brush);
    if (pen.isValid()) {
      p.setPen(pen);
      // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so it is
      // shrunk to keep the right and bottom edges visible.
      p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
  };
}

TAnchorPanel::TAnchorPanel(const QString& name, QSize designSize, QWidget* parent)
    : QWidget(parent), design_(designSize) {
  setObjectName(name);
  resize(designSize);
}

void TAnchorPanel::Place(QWidget* child, QRect designRect, int anchors) {
  placements_.push_back({child, designRect, anchors});
  Apply(placements_.back());
}

// Always starts from the designed rectangle, so repeated resizes add up no error. With a design
// 800 wide and a panel 1000 wide, dw is 200: a right-anchored child moves 200, one anchored on
// both sides widens by 200.
void TAnchorPanel::Apply(const Placement& p) {
  const int dw = width() - design_.width(), dh = height() - design_.height();
  QRect r = p.rect;
  const bool left = p.anchors & Left, right = p.anchors & Right, top = p.anchors & Top, bottom = p.anchors & Bottom;
  if (left && right) r.setWidth(r.width() + dw);
  else if (right) r.translate(dw, 0);
  if (top && bottom) r.setHeight(r.height() + dh);
  else if (bottom) r.translate(0, dh);
  p.child->setGeometry(r);
}

void TAnchorPanel::resizeEvent(QResizeEvent* e) {
  for (const auto& p : placements_) Apply(p);
  QWidget::resizeEvent(e);
  if (OnResized) OnResized(size());
}

}  // namespace kav
