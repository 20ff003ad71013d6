/*
 * Plays a parsed movie inside a painted phone. Load parses the file, decodes its JPEG pictures and
 * fixes the window size, after which the timer drives Step, and Step moves frame_ on and asks for
 * a repaint. Painting reads only view_, pictures_ and frame_, so those three have to change
 * together. The timer runs between show and hide, while Load sets its interval alone.
 */
#include "editor/export/ui/ufrmMobilePreview.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace kav {

namespace {

constexpr int Side = 22, Top = 56, Bottom = 74;  // the handset around the screen
constexpr qint64 LargestMovie = qint64{64} << 20;

}  // namespace

TfrmMobilePreview::TfrmMobilePreview(QWidget* owner) : QDialog(owner) {
  setObjectName("frmMobilePreview");
  connect(&timer_, &QTimer::timeout, this, &TfrmMobilePreview::Step);
}

bool TfrmMobilePreview::Load(const QString& path, QString& error) {
  QFile file(path);
  // The size limit is checked before readAll, which takes the whole file into memory.
  if (!QFileInfo(path).isFile() || file.size() > LargestMovie || !file.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("ファイルを読めません");
    return false;
  }
  const QByteArray bytes = file.readAll();
  std::string why;
  // Parsing fills locals first, so a failed Load leaves the movie already shown, its pictures and
  // its frame untouched.
  TMovieView view;
  if (!ReadMovieView(std::vector<uint8_t>(bytes.begin(), bytes.end()), view, why)) {
    error = QString::fromStdString(why);
    return false;
  }
  std::map<uint16_t, QImage> pictures;
  for (const auto& [id, jpeg] : view.pictures) {
    QImage image = QImage::fromData(jpeg.data(), static_cast<int>(jpeg.size()), "JPEG");
    // A picture that does not decode is left out of the map; its frames then show the stage and
    // shapes without a picture.
    if (!image.isNull()) pictures[id] = std::move(image);
  }
  view_ = std::move(view);
  pictures_ = std::move(pictures);
  // An index kept from a longer movie could lie past the end of the new frame list.
  frame_ = 0;
  setWindowTitle(QStringLiteral("携帯用データファイルのプレビュー - %1").arg(QFileInfo(path).fileName()));
  // A 240 pixel wide stage gives 240 * 3 / 2 + 2 * 22 = 404 pixels of window.
  setFixedSize(view_.stageWidth * Scale / 2 + 2 * Side, view_.stageHeight * Scale / 2 + Top + Bottom);
  // 12 frames a second give 83 ms. Rates below 1 count as 1, so the interval stays between 20 and
  // 1000 ms.
  timer_.setInterval(std::max(20, static_cast<int>(1000.0 / std::max(1.0, view_.frameRate))));
  update();
  return true;
}

void TfrmMobilePreview::Step() {
  // Without frames the modulo below would divide by zero.
  if (view_.frames.empty()) return;
  frame_ = (frame_ + 1) % static_cast<int>(view_.frames.size());
  update();
}

QRect TfrmMobilePreview::ScreenRect() const {
  return QRect(Side, Top, view_.stageWidth * Scale / 2, view_.stageHeight * Scale / 2);
}

void TfrmMobilePreview::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  timer_.start();
}

void TfrmMobilePreview::hideEvent(QHideEvent* event) {
  timer_.stop();
  QDialog::hideEvent(event);
}

void TfrmMobilePreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), palette().window());
  // The handset: a dark body, a speaker above the screen, a button below it.
  QPainterPath body;
  body.addRoundedRect(QRectF(rect()).adjusted(4, 4, -4, -4), 26, 26);
  p.fillPath(body, QColor(0x26, 0x29, 0x2E));
  const QRect screen = ScreenRect();
  p.setBrush(QColor(0x55, 0x5A, 0x63));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRect(width() / 2 - 26, Top / 2 - 3, 52, 6), 3, 3);
  p.drawEllipse(QPoint(width() / 2, screen.bottom() + Bottom / 2), 15, 15);
  // The stage in the movie's colour, its own shapes by depth around the
  // picture, the picture where the movie places it.
  p.fillRect(screen, QColor::fromRgb(view_.background));
  const double s = Scale / 2.0;
  p.save();
  p.setClipRect(screen);
  // Called twice around the picture: true draws the depths below it, false those at its depth or
  // above.
  auto drawShapes = [&](bool below) {
    for (const TStageShape& shape : view_.shapes) {
      if ((shape.depth < view_.pictureDepth) != below) continue;
      for (const TOutline& o : shape.outlines) {
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        path.moveTo(screen.left() + o.points.front().first * s, screen.top() + o.points.front().second * s);
        for (size_t i = 1; i < o.points.size(); ++i)
          path.lineTo(screen.left() + o.points[i].first * s, screen.top() + o.points[i].second * s);
        if (o.filled) p.fillPath(path, QColor::fromRgb(o.fill));
        // Thin lines are kept at least one pixel wide.
        if (o.lineWidth > 0) p.strokePath(path, QPen(QColor::fromRgb(o.line), std::max(1.0, o.lineWidth * s)));
      }
    }
  };
  drawShapes(true);
  const auto picture = view_.frames.empty() ? pictures_.end() : pictures_.find(view_.frames[static_cast<size_t>(frame_)]);
  if (picture != pictures_.end()) {
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(screen.left() + view_.left * s, screen.top() + view_.top * s, view_.width * s, view_.height * s),
                picture->second);
  }
  drawShapes(false);
  // Lifts the clip to the screen, since the frame counter is drawn below it.
  p.restore();
  if (view_.frames.empty()) return;
  p.setPen(QColor(0xC8, 0xCC, 0xD2));
  p.drawText(QRect(0, screen.bottom() + 4, width(), 18), Qt::AlignCenter,
             QStringLiteral("%1 / %2").arg(frame_ + 1).arg(view_.frames.size()));
}

}  // namespace kav
