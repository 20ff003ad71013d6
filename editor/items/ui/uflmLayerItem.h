#pragma once
#include <QFrame>
#include <functional>

class QImage;
class QLabel;
class QMenu;
class QAction;

namespace kav {

class Bitmap24;

// One row of the item list: thumbnail, name and, in monochrome mode, the
// check box that takes the item into or out of the overlay.
class TflmLayerItem : public QFrame {
  Q_OBJECT
 public:
  static constexpr int RowWidth = 180;
  static constexpr int RowHeight = 109;

  explicit TflmLayerItem(QWidget* parent);

  QLabel* imgPreview;
  QLabel* lblCaption;
  QLabel* imgCheck;
  QFrame* bvlCheck;
  QMenu* pmenuItem;
  QAction *N1, *N2, *N3, *N4;

  void SetRowCaption(const QString& name);
  const QString& RowName() const { return name_; }
  void SetRowActive(bool active);
  bool RowActive() const { return active_; }
  void SetRowChecked(bool checked);
  bool RowChecked() const { return checked_; }
  void SetCheckVisible(bool visible);
  // Draws the picture stretched into the thumbnail, 3 pixels inside its edge.
  // An empty or missing picture shows a broken-picture mark.
  void SetThumbnail(const Bitmap24* picture);

  std::function<void(TflmLayerItem&, Qt::MouseButton)> OnSelect;
  std::function<void(TflmLayerItem&)> OnMonoToggle;
  // The pop-up commands: add, delete, up, down.
  std::function<void()> OnAdd, OnDelete, OnUp, OnDown;

  void imgCheckClick();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void callClickEvent(Qt::MouseButton button);
  static void DrawBrokenMark(QImage& image);
  QString name_;
  bool active_ = false;
  bool checked_ = true;
};

}  // namespace kav
