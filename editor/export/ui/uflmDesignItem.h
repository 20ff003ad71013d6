#pragma once
// One tile of the template design dialog: the design's picture and name. A
// press anywhere on it selects it.
#include <QFrame>
#include <functional>

class QLabel;

namespace kav {

class TflmDesignIem : public QFrame {
  Q_OBJECT
 public:
  static constexpr int TileWidth = 227, TileHeight = 108;

  explicit TflmDesignIem(QWidget* parent);

  QLabel* imgItem;
  QFrame* Shape1;
  QLabel* lblCaption;
  QFrame* bvlLine;

  int Index() const { return index_; }
  void SetIndex(int index) {
    if (index >= 0) index_ = index;
  }
  QString Folder;
  bool Selected() const { return selected_; }
  void SetSelected(bool on);
  // prev.jpg fitted into 100 x 70; a picture that does not decode leaves the tile blank.
  void SetPicture(const QString& path);
  std::function<void(TflmDesignIem&)> OnSelect;

 protected:
  // The picture's hint: the picture lets the tile take the mouse, so the tile shows it.
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;  // FrameMouseDown

 private:
  int index_ = 0;
  bool selected_ = false;
};

}  // namespace kav
