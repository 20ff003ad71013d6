#pragma once
// The controls of the trimming box. Lines, corner outlines and the move handle
// invert what lies beneath them, so they stay visible on any photo.
#include <QTimer>
#include <QWidget>
#include <functional>

#include "editor/workarea/BandGeometry.h"

namespace kav {

class TBandShadow : public QWidget {
  Q_OBJECT
 public:
  explicit TBandShadow(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent*) override;
};

class TBandLine : public QWidget {
  Q_OBJECT
 public:
  explicit TBandLine(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent*) override;
};

// A corner handle: an 8 × 8 inverting outline dragged on a 30 ms timer.
class TBandCorner : public QWidget {
  Q_OBJECT
 public:
  TBandCorner(QWidget* parent, const TBandGeometry* geometry, int corner);

  void CentreAt(TPoint centre);
  TPoint GetCentre() const;
  void SetLocked(bool on) { locked_ = on; }
  bool Locked() const { return locked_; }
  bool Dragging() const { return dragging_; }
  int Corner() const { return corner_; }
  virtual TPoint ConstrainPosition(TPoint proposed) const;

  // Pointer handling in panel pixels.
  void PressAt(QPoint panelPoint);
  void MoveTo(QPoint panelPoint);
  void Release();
  void timTick();

  std::function<void(TBandCorner&)> OnPress, OnMove, OnRelease;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

  const TBandGeometry* geometry_;

 private:
  int corner_;
  QPoint pressPoint_;
  QPoint pressPosition_;
  QPoint pendingPosition_;
  bool dragging_ = false;
  bool locked_ = false;
  QTimer timer_;
};

// The move handle under the box's bottom-right corner: an inverting block.
class TBandLabel : public TBandCorner {
  Q_OBJECT
 public:
  TBandLabel(QWidget* parent, const TBandGeometry* geometry);
  TPoint ConstrainPosition(TPoint proposed) const override;

 protected:
  void paintEvent(QPaintEvent*) override;
};

}  // namespace kav
