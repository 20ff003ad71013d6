/*
 * Keeps one draggable mark per hotspot on the panel and turns a drop into a key on the active
 * photo. Sync rebuilds the picture from the project's state: it matches the number of marks to the
 * hotspots, then places or hides each one. It runs on the project's state signal, when the area
 * changes and when a drop is refused. A drop goes the other way, from panel to work pixels and
 * into the project, after which OnMoved is told.
 */
#include "editor/workarea/ui/SpotMarks.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>

namespace kav {

TSpotMark::TSpotMark(QWidget* parent, int index) : QWidget(parent), index_(index) {
  setFixedSize(Size, Size);
  setCursor(Qt::SizeAllCursor);
  setAttribute(Qt::WA_TranslucentBackground);
}

void TSpotMark::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The 2-pixel pen straddles the edge of the ellipse, so the inset keeps the whole ring inside
  // the 20-pixel widget.
  const QRectF ring = QRectF(rect()).adjusted(2, 2, -2, -2);
  p.setPen(QPen(Qt::white, 2));
  p.setBrush(key_ ? QColor(0xd0, 0x30, 0x70) : QColor(0, 0, 0, 90));
  p.drawEllipse(ring);
  p.setPen(Qt::white);
  QFont font = p.font();
  font.setPixelSize(10);
  font.setBold(true);
  p.setFont(font);
  p.drawText(ring, Qt::AlignCenter, QString::number(index_ + 1));
}

void TSpotMark::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  dragging_ = true;
  grab_ = e->position().toPoint();
  raise();
}

void TSpotMark::mouseMoveEvent(QMouseEvent* e) {
  if (!dragging_) return;
  // Subtracting the point first pressed keeps the same spot of the mark under the pointer, with no
  // jump at the start of a drag.
  move(mapToParent(e->position().toPoint()) - grab_);
}

void TSpotMark::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !dragging_) return;
  dragging_ = false;
  move(mapToParent(e->position().toPoint()) - grab_);
  // Called last, because the handler may lead to Sync, which can discard this very mark.
  if (OnDropped) OnDropped(*this, pos() + QPoint(Size / 2, Size / 2));
}

TSpotMarks::TSpotMarks(QWidget* panel, TProject& project) : panel_(panel), project_(project) {
  followed_ = project_.SubscribeState("hotspot marks", [this](const TProject&) { Sync(); });
}

void TSpotMarks::SetArea(QPoint origin, double scale) {
  // ToWork divides by the scale, so zero never gets stored.
  if (scale <= 0) return;
  origin_ = origin;
  scale_ = scale;
  Sync();
}

TSpotPlace TSpotMarks::ToWork(QPoint panel) const {
  // With the origin at (30, 30) and a scale of 0.5, panel point (130, 80) is work pixel (200,
  // 100).
  return {(panel.x() - origin_.x()) / scale_, (panel.y() - origin_.y()) / scale_};
}

QPoint TSpotMarks::ToPanel(TSpotPlace work) const {
  return {origin_.x() + static_cast<int>(std::lround(work.x * scale_)),
          origin_.y() + static_cast<int>(std::lround(work.y * scale_))};
}

void TSpotMarks::Sync() {
  const TProjectState& state = project_.State();
  // Marks are dropped from the end, so a mark's index goes on matching its place in the list and
  // in the hotspots.
  while (marks_.size() > state.hotspots.size()) {
    marks_.back()->deleteLater();  // it may be the one whose drop is being handled
    // deleteLater waits for the event loop; hiding takes the mark off the panel right away.
    marks_.back()->hide();
    marks_.pop_back();
  }
  while (marks_.size() < state.hotspots.size()) {
    auto* mark = new TSpotMark(panel_, static_cast<int>(marks_.size()));
    mark->OnDropped = [this](TSpotMark& m, QPoint at) { Dropped(m, at); };
    marks_.push_back(mark);
  }
  const TLayerItemObject* active = project_.Layers().ActiveItem();
  for (size_t i = 0; i < marks_.size(); ++i) {
    TSpotMark* mark = marks_[i];
    const THotspot& spot = state.hotspots[i];
    mark->setToolTip(QString::fromStdString(spot.label));
    mark->setAccessibleName(QString::fromStdString(spot.label));
    if (!active) {
      mark->hide();
      continue;
    }
    // The result has an entry per photo, indexed by the active one; an empty entry means the
    // hotspot has no place there.
    const auto place = HotspotPlaces(spot, state.photos, state.rowCount)[static_cast<size_t>(active->Index())];
    if (!place) {
      mark->hide();
      continue;
    }
    mark->SetKey(spot.KeyOn(active->Name()) != nullptr);
    mark->move(ToPanel(*place) - QPoint(TSpotMark::Size / 2, TSpotMark::Size / 2));
    mark->show();
    mark->raise();
  }
}

void TSpotMarks::Dropped(TSpotMark& mark, QPoint at) {
  const TLayerItemObject* active = project_.Layers().ActiveItem();
  const size_t index = static_cast<size_t>(mark.Index());
  if (!active || index >= project_.State().hotspots.size() || (MayEdit && !MayEdit())) {
    Sync();  // back where it was
    return;
  }
  // The state is read-only here, so a copy is changed and handed back whole.
  std::vector<THotspot> spots = project_.State().hotspots;
  const TSpotPlace work = ToWork(at);
  spots[index].SetKey({active->Name(), work.x, work.y, false});
  project_.SetHotspots(std::move(spots));
  // Told after SetHotspots, so that a history step taken by the handler contains the new key.
  if (OnMoved) OnMoved();
}

}  // namespace kav
