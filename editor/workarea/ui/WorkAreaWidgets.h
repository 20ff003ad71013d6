#pragma once
// Plain building blocks of the work area: filled shapes, the view the work
// bitmap is painted into, and the panel that keeps its children anchored.
#include <QColor>
#include <QWidget>
#include <functional>

class QMenu;

namespace kav {

// A control that paints through a handler and passes its pointer events on.
class TPaintBox : public QWidget {
  Q_OBJECT
 public:
  TPaintBox(const QString& name, QWidget* parent);
  std::function<void(QPainter&)> OnPaint;
  std::function<void(QMouseEvent*)> OnMouseDown, OnMouseMove, OnMouseUp;
  QMenu* ContextMenu = nullptr;  // shown where the surface is right-clicked

 protected:
  void paintEvent(QPaintEvent*) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
};

// A rectangle with a brush and an optional pen, like a designed shape control.
class TShape : public TPaintBox {
  Q_OBJECT
 public:
  TShape(const QString& name, QColor brush, QColor pen, QWidget* parent);
};

// Keeps each child at its designed distance from the edges it is anchored to.
class TAnchorPanel : public QWidget {
  Q_OBJECT
 public:
  enum Anchor { Left = 1, Top = 2, Right = 4, Bottom = 8, All = 15 };
  TAnchorPanel(const QString& name, QSize designSize, QWidget* parent);
  void Place(QWidget* child, QRect designRect, int anchors);
  std::function<void(QSize)> OnResized;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  struct Placement {
    QWidget* child;
    QRect rect;
    int anchors;
  };
  void Apply(const Placement& p);
  QSize design_;
  std::vector<Placement> placements_;
};

}  // namespace kav
