/*
 * Paints the parts of the trimming box and turns pointer input on its handles into limited, timed
 * moves. A press records where the pointer and the control were, pointer moves only work out a
 * pending position, and a 30 ms timer applies it and tells the owner through OnMove. The limits
 * come from a shared TBandGeometry. The move handle reuses the corner's drag and replaces its
 * limits, size and look.
 */
#include "editor/workarea/ui/BandControls.h"

#include <QMouseEvent>
#include <QPainter>

namespace kav {

namespace {
// White drawn as the difference turns every pixel beneath into its inverse.
void InvertingPen(QPainter& p) {
  p.setCompositionMode(QPainter::CompositionMode_Difference);
  p.setPen(QPen(Qt::white, 1));
  p.setBrush(Qt::NoBrush);
}
}  // namespace

TBandShadow::TBandShadow(QWidget* parent) : QWidget(parent) {
  resize(100, 100);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TBandShadow::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Qt::black); }

TBandLine::TBandLine(QWidget* parent) : QWidget(parent) {}

void TBandLine::paintEvent(QPaintEvent*) {
  QPainter p(this);
  InvertingPen(p);
  // From (1, 1) up to, not including, the far end.
  if (width() >= height())
    p.drawLine(1, 1, width() - 2, 1);
  else
    p.drawLine(1, 1, 1, height() - 2);
}

TBandCorner::TBandCorner(QWidget* parent, const TBandGeometry* geometry, int corner)
    : QWidget(parent), geometry_(geometry), corner_(corner) {
  setObjectName(QStringLiteral("CornerItem%1").arg(corner));
  resize(TBandGeometry::CornerSize, TBandGeometry::CornerSize);
  setCursor(corner == 0 || corner == 2 ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
  timer_.setInterval(30);
  connect(&timer_, &QTimer::timeout, this, &TBandCorner::timTick);
}

void TBandCorner::CentreAt(TPoint c) {
  const TPoint p = TBandGeometry::TopLeftForCentre(c, width(), height());
  move(p.x, p.y);
}

TPoint TBandCorner::GetCentre() const { return TBandGeometry::CentreOf({x(), y()}, width(), height()); }

TPoint TBandCorner::ConstrainPosition(TPoint proposed) const {
  return geometry_->ConstrainCorner(corner_, proposed);
}

// The pending position starts at the current one, so ticks before the first pointer move leave the
// control where it is.
void TBandCorner::PressAt(QPoint panelPoint) {
  if (locked_) return;
  pressPoint_ = panelPoint;
  pressPosition_ = pendingPosition_ = pos();
  dragging_ = true;
  timer_.start();
  if (OnPress) OnPress(*this);
}

// Adds the pointer's travel since the press to the control's starting place. Pressed at (50, 60)
// with the control at (46, 56), a pointer at (70, 65) proposes (66, 61), which the virtual
// ConstrainPosition may then change. The control itself waits for timTick.
void TBandCorner::MoveTo(QPoint panelPoint) {
  if (locked_ || !dragging_) return;
  const QPoint proposed = panelPoint - pressPoint_ + pressPosition_;
  const TPoint allowed = ConstrainPosition({proposed.x(), proposed.y()});
  pendingPosition_ = QPoint(allowed.x, allowed.y);
}

void TBandCorner::timTick() {
  if (locked_ || !dragging_ || !OnMove) return;
  // The control moves before the callback because the listener reads the new position from it.
  move(pendingPosition_);
  OnMove(*this);
}

void TBandCorner::Release() {
  if (locked_ || !dragging_) return;
  if (OnRelease) OnRelease(*this);
  dragging_ = false;
  timer_.stop();
}

void TBandCorner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  InvertingPen(p);
  // A one-pixel outline covers one pixel more than the rectangle's size, so an 8-pixel control
  // needs 7 to stay inside.
  p.drawRect(0, 0, width() - 1, height() - 1);
}

void TBandCorner::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) PressAt(mapToParent(e->position().toPoint()));
  e->accept();
}

void TBandCorner::mouseMoveEvent(QMouseEvent* e) {
  MoveTo(mapToParent(e->position().toPoint()));
  e->accept();
}

void TBandCorner::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) Release();
  e->accept();
}

TBandLabel::TBandLabel(QWidget* parent, const TBandGeometry* geometry) : TBandCorner(parent, geometry, -1) {
  setObjectName(QStringLiteral("MoveHandle"));
  resize(TBandGeometry::HandleWidth, TBandGeometry::HandleHeight);
  setCursor(Qt::PointingHandCursor);
}

TPoint TBandLabel::ConstrainPosition(TPoint proposed) const { return geometry_->ConstrainMoveHandle(proposed); }

void TBandLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setCompositionMode(QPainter::CompositionMode_Difference);
  p.fillRect(rect(), Qt::white);
}

}  // namespace kav
