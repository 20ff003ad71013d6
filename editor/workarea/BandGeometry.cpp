/*
 * Holds one trimming box in two forms, fractions of the work area and whole panel pixels, and
 * converts between them. A drag edits the pixels first; the fractions are worked out from them and
 * the pixels rebuilt through Layout. After a change of corners or area the pixel rectangle stays
 * as it was until NormalisedToPixels or Layout(false) runs, and the control positions and corner
 * limits read that rectangle.
 */
#include "editor/workarea/BandGeometry.h"

#include <algorithm>

#include "common/Rounding.h"

namespace kav {

void TBandGeometry::SetAreaOrigin(int left, int top) {
  if (left >= 0) areaLeft_ = left;
  if (top >= 0) areaTop_ = top;
}

void TBandGeometry::SetAreaSize(int width, int height) {
  // Zero and negative sizes are ignored, each dimension by itself, so PixelsToNormalised has no
  // zero to divide by.
  if (width > 0) areaWidth_ = width;
  if (height > 0) areaHeight_ = height;
}

void TBandGeometry::NormalisedToPixels() {
  // The origin is added after rounding, so moving the area shifts the box without changing its
  // size: 0.05 of a width of 100 is 5, and an areaLeft_ of 30 makes it 35.
  auto at = [](int extent, double n, int origin) { return RoundHalfEven(extent * static_cast<long double>(n)) + origin; };
  rect_.left = at(areaWidth_, corners_.p1x, areaLeft_);
  rect_.top = at(areaHeight_, corners_.p1y, areaTop_);
  rect_.right = at(areaWidth_, corners_.p2x, areaLeft_);
  rect_.bottom = at(areaHeight_, corners_.p2y, areaTop_);
}

void TBandGeometry::PixelsToNormalised() {
  corners_.p1x = static_cast<double>(rect_.left - areaLeft_) / areaWidth_;
  corners_.p1y = static_cast<double>(rect_.top - areaTop_) / areaHeight_;
  corners_.p2x = static_cast<double>(rect_.right - areaLeft_) / areaWidth_;
  corners_.p2y = static_cast<double>(rect_.bottom - areaTop_) / areaHeight_;
}

void TBandGeometry::Reorder() {
  const TPixelRect r = rect_;
  rect_ = {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
  PixelsToNormalised();
}

void TBandGeometry::Layout(bool reorder) {
  // Reordering starts from the pixels and overwrites the corners, so after SetCorners or a new
  // area NormalisedToPixels has to run first, or the old rectangle replaces the new values.
  if (reorder) Reorder();
  NormalisedToPixels();
}

TPoint TBandGeometry::TopLeftForCentre(TPoint c, int width, int height) {
  return {c.x - RoundHalfEven(width * 0.5L), c.y - RoundHalfEven(height * 0.5L)};
}

TPoint TBandGeometry::CentreOf(TPoint topLeft, int width, int height) {
  return {topLeft.x + RoundHalfEven(width * 0.5L), topLeft.y + RoundHalfEven(height * 0.5L)};
}

TPoint TBandGeometry::CornerCentre(int corner) const {
  switch (corner) {
    case 0: return {rect_.left, rect_.top};
    case 1: return {rect_.right, rect_.top};
    case 2: return {rect_.right, rect_.bottom};
    default: return {rect_.left, rect_.bottom};
  }
}

TControlBox TBandGeometry::LineBox(int line) const {
  TPoint a, b;
  switch (line) {
    case 0: a = {rect_.left, rect_.top}, b = {rect_.right, rect_.top}; break;
    case 1: a = {rect_.right, rect_.top}, b = {rect_.right, rect_.bottom}; break;
    case 2: a = {rect_.left, rect_.bottom}, b = {rect_.right, rect_.bottom}; break;
    default: a = {rect_.left, rect_.top}, b = {rect_.left, rect_.bottom}; break;
  }
  // Two pixels thick, straddling the edge: a top edge from (10, 20) to (110, 20) gives left 9, top
  // 19, width 102, height 2.
  return {a.x - 1, a.y - 1, b.x - a.x + 2, b.y - a.y + 2};
}

TPoint TBandGeometry::MoveHandleTopLeft() const {
  // This puts the handle's top-left at (right - 34, bottom + 1), just below the box.
  const TPoint centre{rect_.right - HandleWidth + 5, RoundHalfEven(HandleHeight * 0.5L) + rect_.bottom + 1};
  return TopLeftForCentre(centre, HandleWidth, HandleHeight);
}

TControlBox TBandGeometry::ShadowBox(int shadow, int w, int h) const {
  switch (shadow) {
    case 0: return {0, 0, w, rect_.top + 1};
    case 1: return {0, 0, rect_.left + 1, h};
    case 2: return {rect_.right, 0, w - rect_.right, h};
    default: return {0, rect_.bottom, w, h - rect_.bottom};
  }
}

TPoint TBandGeometry::ConstrainCorner(int corner, TPoint p) const {
  p.x = std::max(p.x, areaLeft_ + 5);
  p.x = std::min(p.x, areaLeft_ + areaWidth_ - CornerSize - 5);
  p.y = std::max(p.y, areaTop_ + 5);
  p.y = std::min(p.y, areaTop_ + areaHeight_ - CornerSize - 11);
  // Against the opposite edges; this wins over the area limits.
  const bool leftEdge = corner == 0 || corner == 3;
  const bool topEdge = corner == 0 || corner == 1;
  // The limit applies to the handle's top-left: with the right edge at 100 a left handle stops at
  // x = 40, which CentreOf turns into an edge at 44.
  p.x = leftEdge ? std::min(p.x, rect_.right - 60) : std::max(p.x, rect_.left + 60);
  p.y = topEdge ? std::min(p.y, rect_.bottom - 60) : std::max(p.y, rect_.top + 60);
  return p;
}

TPoint TBandGeometry::ConstrainMoveHandle(TPoint p) const {
  p.x = std::min(p.x, areaLeft_ + areaWidth_ - HandleWidth - 17);
  p.y = std::min(p.y, areaTop_ + areaHeight_ - HandleHeight - 4);
  return p;
}

void TBandGeometry::CornerMoved(int corner, TPoint c) {
  switch (corner) {
    case 0: rect_.left = c.x, rect_.top = c.y; break;
    case 1: rect_.top = c.y, rect_.right = c.x; break;
    case 2: rect_.right = c.x, rect_.bottom = c.y; break;
    default: rect_.bottom = c.y, rect_.left = c.x; break;
  }
  PixelsToNormalised();
  Layout(false);
}

void TBandGeometry::MoveBy(int dx, int dy) {
  // The size is taken before the shift so that a stopped edge can carry the opposite one along:
  // with the area starting at 0, a box from 10 to 90 moved by -20 reaches -10 to 70 and is put
  // back to 5 to 85.
  const int w = rect_.right - rect_.left, h = rect_.bottom - rect_.top;
  rect_.left += dx;
  rect_.right += dx;
  rect_.top += dy;
  rect_.bottom += dy;
  if (rect_.left < areaLeft_ + 5) rect_.left = areaLeft_ + 5, rect_.right = rect_.left + w;
  if (rect_.top < areaTop_ + 5) rect_.top = areaTop_ + 5, rect_.bottom = rect_.top + h;
  // The far sides are checked last: for a box larger than the area they win.
  if (rect_.right > areaLeft_ + areaWidth_ - 5) rect_.right = areaLeft_ + areaWidth_ - 5, rect_.left = rect_.right - w;
  if (rect_.bottom > areaTop_ + areaHeight_ - 5) rect_.bottom = areaTop_ + areaHeight_ - 5, rect_.top = rect_.bottom - h;
  PixelsToNormalised();
  Layout(false);
}

}  // namespace kav
