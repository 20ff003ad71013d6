/*
 * Builds one fixed-size row and turns mouse presses into callbacks. The row changes no item
 * itself: its owner pushes the state in through the setters, and clicks and menu commands go out
 * through the callbacks, which may be left empty. Presses on the main child widgets are caught by
 * an event filter and handled like presses on the row, except on the check image, which asks for a
 * toggle instead of a selection.
 */
#include "editor/items/ui/uflmLayerItem.h"

#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "common/ImageKit7.h"

namespace kav {

namespace {

QPixmap CheckImage(bool checked) {
  QPixmap pixmap(14, 14);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x2b, 0x57, 0x97), 1));
  p.setBrush(Qt::white);
  // The half-pixel offset makes the 1-pixel pen cover whole pixels: the outline runs from 0.5 to
  // 13.5 and fills the outermost pixels of the 14-pixel image without a blur.
  p.drawRect(QRectF(0.5, 0.5, 13, 13));
  if (checked) {
    p.setPen(QPen(QColor(0x3c, 0x8d, 0x40), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(3, 7.5), QPointF(6, 10.5), QPointF(11, 3.5)}));
  }
  return pixmap;
}

}  // namespace

TflmLayerItem::TflmLayerItem(QWidget* parent) : QFrame(parent) {
  setFixedSize(RowWidth, RowHeight);
  setAutoFillBackground(true);
  setFrameShape(QFrame::NoFrame);

  auto* shpImage = new QFrame(this);
  shpImage->setObjectName("shpImage");
  shpImage->setGeometry(7, 3, 106, 87);
  shpImage->setStyleSheet(QStringLiteral("QFrame#shpImage { border: 1px solid #9aa7b8; background: white; }"));
  // Lies 2 pixels inside shpImage on each side (7 + 2 = 9, 106 - 4 = 102). As the later sibling it
  // is stacked above, so the frame stays visible around the picture.
  imgPreview = new QLabel(this);
  imgPreview->setObjectName("imgPreview");
  imgPreview->setGeometry(9, 5, 102, 83);
  lblCaption = new QLabel(this);
  lblCaption->setObjectName("lblCaption");
  lblCaption->setGeometry(9, 90, 168, 16);
  auto* lineBevel = new QFrame(this);
  lineBevel->setObjectName("lineBevel");
  lineBevel->setFrameShape(QFrame::HLine);
  lineBevel->setFrameShadow(QFrame::Sunken);
  lineBevel->setGeometry(0, RowHeight - 2, RowWidth, 2);
  bvlCheck = new QFrame(this);
  bvlCheck->setObjectName("bvlCheck");
  bvlCheck->setGeometry(154, 4, 20, 20);
  bvlCheck->setStyleSheet(QStringLiteral("QFrame#bvlCheck { background: #c0c0c0; border: 1px solid #909090; }"));
  // Made after bvlCheck so that it is stacked above it, centred with 3 pixels on each side: 154 +
  // 3 = 157.
  imgCheck = new QLabel(this);
  imgCheck->setObjectName("imgCheck");
  imgCheck->setGeometry(157, 7, 14, 14);
  imgCheck->setToolTip(QStringLiteral("クリックしてアイテムのモノクロ表示、非表示を切り替え"));
  imgCheck->setCursor(Qt::PointingHandCursor);
  // bvlCheck and lineBevel are not filtered. They leave a press unhandled, so Qt passes it up to
  // the row's mousePressEvent.
  for (QWidget* w : std::initializer_list<QWidget*>{imgPreview, lblCaption, imgCheck, shpImage}) w->installEventFilter(this);

  pmenuItem = new QMenu(this);
  pmenuItem->setObjectName("pmenuItem");
  N1 = pmenuItem->addAction(QStringLiteral("新規アイテムの追加(&N)"));
  N1->setObjectName("N1");
  N2 = pmenuItem->addAction(QStringLiteral("削除(&D)"));
  N2->setObjectName("N2");
  pmenuItem->addSeparator()->setObjectName("S1");
  N3 = pmenuItem->addAction(QStringLiteral("上へ(&U)"));
  N3->setObjectName("N3");
  N4 = pmenuItem->addAction(QStringLiteral("下へ(&D)"));
  N4->setObjectName("N4");
  // The callbacks are tested when the command fires, so they can be set or replaced after
  // construction.
  connect(N1, &QAction::triggered, this, [this] { if (OnAdd) OnAdd(); });
  connect(N2, &QAction::triggered, this, [this] { if (OnDelete) OnDelete(); });
  connect(N3, &QAction::triggered, this, [this] { if (OnUp) OnUp(); });
  connect(N4, &QAction::triggered, this, [this] { if (OnDown) OnDown(); });

  // The starting state goes through the setters so that the colours, check image and visibility
  // agree with the fields.
  SetRowActive(false);
  SetRowChecked(true);
  SetCheckVisible(false);
}

void TflmLayerItem::SetRowCaption(const QString& name) {
  name_ = name;
  lblCaption->setText(name);
}

void TflmLayerItem::SetRowActive(bool active) {
  active_ = active;
  QPalette pal = palette();
  // The Active group's colours are set for all colour groups, so a selected row looks the same
  // when the window loses focus. Highlight itself is not overwritten and can be read again next
  // time.
  pal.setColor(QPalette::Window, active ? pal.color(QPalette::Active, QPalette::Highlight) : QColor(Qt::white));
  pal.setColor(QPalette::WindowText,
               active ? pal.color(QPalette::Active, QPalette::HighlightedText) : QColor(Qt::black));
  setPalette(pal);
  lblCaption->setPalette(pal);
}

void TflmLayerItem::SetRowChecked(bool checked) {
  checked_ = checked;
  imgCheck->setPixmap(CheckImage(checked));
}

// Hides just the two widgets; the checked state is kept for the next time they are shown.
void TflmLayerItem::SetCheckVisible(bool visible) {
  imgCheck->setVisible(visible);
  bvlCheck->setVisible(visible);
}

// Draws into a bitmap of the label's size. For the 102 by 83 label the picture's corners are (3,
// 3) and (99, 80), whatever its proportions.
void TflmLayerItem::SetThumbnail(const Bitmap24* picture) {
  Bitmap24 thumb(imgPreview->width(), imgPreview->height());
  if (picture && !picture->Empty())
    IKImageOut(thumb, IKDibFromBitmap(*picture), {3, 3, thumb.Width() - 3, thumb.Height() - 3});
  // This QImage only wraps thumb's memory, and the copy gives it pixels of its own that can be
  // painted on. The stride is passed because rows may be longer than width times 3 bytes.
  QImage image = QImage(thumb.Data(), thumb.Width(), thumb.Height(), static_cast<qsizetype>(thumb.Stride()),
                        QImage::Format_BGR888)
                     .copy();
  const bool broken = !picture || picture->Empty();
  if (broken) DrawBrokenMark(image);
  imgPreview->setToolTip(broken ? QStringLiteral("画像を読み込めません") : QString());
  imgPreview->setProperty("broken", broken);
  imgPreview->setPixmap(QPixmap::fromImage(image));
}

void TflmLayerItem::DrawBrokenMark(QImage& image) {
  // A photo that could not be read: a torn-picture sign, so the user sees it before exporting.
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(image.rect()).adjusted(6, 6, -6, -6);
  p.setPen(QPen(QColor(0xB0, 0xB0, 0xB0), 1, Qt::DashLine));
  p.drawRect(box);
  // A 102 by 83 thumbnail leaves a 90 by 71 box, so the cross is 35.5 pixels wide and high,
  // centred in the box.
  const qreal side = std::min(box.width(), box.height()) * 0.5;
  const QRectF cross(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
  p.setPen(QPen(QColor(0xC8, 0x20, 0x20), 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(cross.topLeft(), cross.bottomRight());
  p.drawLine(cross.topRight(), cross.bottomLeft());
}

void TflmLayerItem::callClickEvent(Qt::MouseButton button) {
  // The handler may make the list refresh its rows. Rows dropped there go through deleteLater, so
  // this one still exists for setFocus.
  if (OnSelect) OnSelect(*this, button);
  setFocus();
}

void TflmLayerItem::imgCheckClick() {
  if (OnMonoToggle) OnMonoToggle(*this);
}

void TflmLayerItem::mousePressEvent(QMouseEvent* e) {
  // Any button selects; a right press selects before the pop-up opens.
  callClickEvent(e->button());
  if (e->button() == Qt::RightButton) pmenuItem->popup(e->globalPosition().toPoint());
  e->accept();
}

// Returning true ends the press here; otherwise the label would pass it up and the row would be
// selected a second time. On the check image a left press toggles without selecting, and other
// buttons do nothing.
bool TflmLayerItem::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::MouseButtonPress) return QFrame::eventFilter(watched, event);
  auto* e = static_cast<QMouseEvent*>(event);
  if (watched == imgCheck) {
    if (e->button() == Qt::LeftButton) imgCheckClick();
    return true;
  }
  callClickEvent(e->button());
  if (e->button() == Qt::RightButton) pmenuItem->popup(e->globalPosition().toPoint());
  return true;
}

}  // namespace kav
