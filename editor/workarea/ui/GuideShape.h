#pragma once
#include <QPoint>
#include <QWidget>
#include <functional>

#include "editor/workarea/GuideGeometry.h"

namespace kav {

class TGuideList;
class TGuideManagement;

// One guide line: a 1-pixel blue line across the work-area panel, showing the
// guide at its index in the project's guide list.
class TGuideShape : public QWidget {
  Q_OBJECT
 public:
  TGuideShape(QWidget* parent, TGuideManagement* manager, TGuideList* list);

  void Layout();
  void SetPosition(int position);
  int Position() const { return position_; }
  void SetScale(double scale);
  double GetScale() const;
  int GetGuideType() const;
  void SetAreaSize(int width, int height);
  void SetAreaOrigin(int left, int top);
  void SetStartMargin(int margin);
  void SetEndMargin(int margin);
  void SetIndex(int index) {
    if (index >= 0) index_ = index;
  }
  int Index() const { return index_; }
  void SetLocked(bool on) { locked_ = on; }
  bool Locked() const { return locked_; }
  bool Dragging() const { return dragging_; }

  // Pointer handling in panel pixels; the rulers drive a new guide through these.
  void PressAt(QPoint panelPoint);
  void MoveTo(QPoint panelPoint);
  void ReleaseAt();

  std::function<void(TGuideShape&)> OnPress;
  std::function<void(TGuideShape&)> OnRelease;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  TGuideManagement* manager_;
  TGuideList* list_;
  int position_ = 0;
  int startMargin_ = 0, endMargin_ = 0;
  TGuideArea area_;
  int index_ = 0;
  QPoint pressPoint_, pressPosition_;
  bool dragging_ = false;
  bool locked_ = false;
};

}  // namespace kav
