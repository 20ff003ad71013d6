#pragma once
// The hotspots on the work area: one mark per hotspot of the project where it
// is on the active photo (filled where that photo is one of its keys, a ring
// where its place comes from the keys around it), none where it has no place
// there. Dragging a mark makes the active photo one of its keys, at the place
// it is dropped.
#include <QPoint>
#include <QWidget>
#include <functional>
#include <vector>

#include "editor/project/Project.h"

namespace kav {

class TSpotMark : public QWidget {
  Q_OBJECT
 public:
  static constexpr int Size = 20;
  TSpotMark(QWidget* parent, int index);
  int Index() const { return index_; }
  void SetKey(bool key) {
    key_ = key;
    update();
  }
  bool IsKey() const { return key_; }
  // The mark's centre moved to `at` on the panel, at the end of a drag.
  std::function<void(TSpotMark&, QPoint at)> OnDropped;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  int index_;
  bool key_ = false;
  bool dragging_ = false;
  QPoint grab_;
};

class TSpotMarks {
 public:
  TSpotMarks(QWidget* panel, TProject& project);
  TSpotMarks(const TSpotMarks&) = delete;
  TSpotMarks& operator=(const TSpotMarks&) = delete;

  // Where the work area's top left is on the panel, and panel pixels per work pixel.
  void SetArea(QPoint origin, double scale);
  // The marks as the project's hotspots and its active photo have them now.
  void Sync();
  const std::vector<TSpotMark*>& Marks() const { return marks_; }
  // Work pixels of a panel point, and back.
  TSpotPlace ToWork(QPoint panel) const;
  QPoint ToPanel(TSpotPlace work) const;
  // After a mark was dropped: the active photo is a key of its hotspot now.
  std::function<void()> OnMoved;
  // Whether a drop may change the project (not while the preview plays).
  std::function<bool()> MayEdit;

 private:
  void Dropped(TSpotMark& mark, QPoint at);

  QWidget* panel_;
  TProject& project_;
  TProject::TStateSignal::TSubscription followed_;
  std::vector<TSpotMark*> marks_;  // children of the panel
  QPoint origin_;
  double scale_ = 1.0;
};

}  // namespace kav
