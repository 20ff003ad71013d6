/*
 * Builds one design tile from fixed-size child widgets and turns a press on it into a call of
 * OnSelect. The children let the mouse through, so presses and hint requests arrive at the frame
 * itself. A press does not change the tile's look: whoever set OnSelect answers by calling
 * SetSelected on the tiles. SetPicture may be called at any time after construction and leaves the
 * label as it was when the file gives no picture.
 */
#include "editor/export/ui/uflmDesignItem.h"

#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QToolTip>
#include <cmath>

#include "common/ImageKit7.h"

namespace kav {

TflmDesignIem::TflmDesignIem(QWidget* parent) : QFrame(parent) {
  setFixedSize(TileWidth, TileHeight);
  setAutoFillBackground(true);
  Shape1 = new QFrame(this);
  Shape1->setFrameShape(QFrame::Box);
  Shape1->setGeometry(8, 10, 113, 83);
  imgItem = new QLabel(this);
  imgItem->setObjectName("imgItem");
  imgItem->setGeometry(12, 14, 105, 75);
  imgItem->setAlignment(Qt::AlignCenter);
  imgItem->setToolTip(QStringLiteral("このデザインを選択"));
  lblCaption = new QLabel(this);
  lblCaption->setObjectName("lblCaption");
  lblCaption->setGeometry(130, 14, 90, 75);
  lblCaption->setWordWrap(true);
  lblCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  bvlLine = new QFrame(this);
  bvlLine->setFrameShape(QFrame::HLine);
  bvlLine->setFrameShadow(QFrame::Sunken);
  bvlLine->setGeometry(4, TileHeight - 4, TileWidth - 8, 2);
  // The frame takes every press, wherever on the tile it lands.
  for (QWidget* child : {static_cast<QWidget*>(Shape1), static_cast<QWidget*>(imgItem),
                         static_cast<QWidget*>(lblCaption), static_cast<QWidget*>(bvlLine)})
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
  SetSelected(false);
}

// The hint's position is in the tile's coordinates, as is the label's geometry, so the two compare
// directly. Passing that geometry to showText makes the hint vanish once the mouse leaves the
// picture.
bool TflmDesignIem::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    if (imgItem->geometry().contains(help->pos())) {
      QToolTip::showText(help->globalPos(), imgItem->toolTip(), this, imgItem->geometry());
      return true;
    }
  }
  return QWidget::event(event);
}

// Background and caption colour must change together, or the text could become unreadable on the
// highlight.
void TflmDesignIem::SetSelected(bool on) {
  selected_ = on;
  QPalette p = palette();
  p.setColor(QPalette::Window, on ? palette().color(QPalette::Highlight) : QColor(Qt::white));
  setPalette(p);
  QPalette text = lblCaption->palette();
  text.setColor(QPalette::WindowText, on ? palette().color(QPalette::HighlightedText) : QColor(Qt::black));
  lblCaption->setPalette(text);
}

void TflmDesignIem::SetPicture(const QString& path) {
  const IKImage picture = IKFileLoad(path.toStdString());
  if (picture.Empty()) return;
  // The smaller ratio keeps the proportions: 400 x 300 gives min(0.25, 0.233), so 93 x 70. A
  // smaller picture is enlarged. The lower bound of 1 matters for very flat ones: 2000 x 5 would
  // get height 0.
  const double s = std::min(100.0 / picture.Width(), 70.0 / picture.Height());
  const int w = std::max(1, static_cast<int>(std::nearbyint(picture.Width() * s)));
  const int h = std::max(1, static_cast<int>(std::nearbyint(picture.Height() * s)));
  const Bitmap24 fitted = IKBitmapFromDib(IKResize(picture, w, h));
  if (fitted.Empty()) return;
  // The QImage borrows the pixels of `fitted`, which ends with this method; the copy below gives
  // the pixmap data of its own.
  const QImage image(fitted.Data(), fitted.Width(), fitted.Height(), static_cast<qsizetype>(fitted.Stride()),
                     QImage::Format_BGR888);
  imgItem->setPixmap(QPixmap::fromImage(image.copy()));
}

void TflmDesignIem::mousePressEvent(QMouseEvent* event) {
  QFrame::mousePressEvent(event);
  if (OnSelect) OnSelect(*this);
}

}  // namespace kav
