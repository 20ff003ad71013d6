/*
 * Computes the scale that fits the work bitmap into the view, and uses it to turn pointer travel
 * into photo offsets. A drag runs from Press through Move to Release; the caller applies the
 * target offset itself.
 */
#include "editor/workarea/WorkAreaModel.h"

#include <algorithm>

#include "common/Rounding.h"

namespace kav {

bool TWorkAreaModel::Fit(int viewWidth, int viewHeight, int workWidth, int workHeight) {
  if (workWidth <= 0 || workHeight <= 0) return false;
  const double byWidth = static_cast<double>(viewWidth) / workWidth;
  const double byHeight = static_cast<double>(viewHeight) / workHeight;
  // The smaller ratio lets both sides fit: a 1600 by 900 bitmap in an 800 by 600 view gets 0.5 and
  // is painted 800 by 450.
  displayScale_ = byWidth < byHeight ? byWidth : byHeight;
  const int w = RoundHalfEven(workWidth * static_cast<long double>(displayScale_));
  const int h = RoundHalfEven(workHeight * static_cast<long double>(displayScale_));
  const bool changed = w != paintedWidth_ || h != paintedHeight_;
  paintedWidth_ = w;
  paintedHeight_ = h;
  return changed;
}

bool TWorkAreaModel::Press(TPoint pointer, bool hasItems, TPoint activeOffset) {
  if (!hasItems || imageLocked_) return false;
  dragOrigin_ = pointer;
  // The target starts at the current offset, so reading it before the first move leaves the photo
  // in place.
  dragStart_ = dragTarget_ = activeOffset;
  dragging_ = true;
  dragMoved_ = false;
  return true;
}

void TWorkAreaModel::Move(TPoint pointer) {
  if (!dragging_ || displayScale_ <= 0) return;
  // Measured from the press point each time, so rounding does not add up over a drag. At scale
  // 0.5, 10 panel pixels make 20 work pixels.
  dragTarget_ = {RoundHalfEven<int32_t>((pointer.x - dragOrigin_.x) / static_cast<long double>(displayScale_)) +
                     dragStart_.x,
                 RoundHalfEven<int32_t>((pointer.y - dragOrigin_.y) / static_cast<long double>(displayScale_)) +
                     dragStart_.y};
  dragMoved_ = true;
}

bool TWorkAreaModel::Release() {
  const bool moved = dragMoved_;
  dragging_ = false;
  dragMoved_ = false;
  return moved;
}

std::optional<TPoint> TWorkAreaModel::Nudge(Arrow arrow, bool hasItems, TPoint offset) const {
  if (!hasItems || imageLocked_) return std::nullopt;
  switch (arrow) {
    case Arrow::Left: --offset.x; break;
    case Arrow::Up: --offset.y; break;
    case Arrow::Right: ++offset.x; break;
    case Arrow::Down: ++offset.y; break;
  }
  return offset;
}

}  // namespace kav
