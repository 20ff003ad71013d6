/*
 * Splits a measured offset into whole pixels and a remainder, and builds a photo's state from its
 * path.
 */
#include "editor/items/PhotoState.h"

#include "common/Rounding.h"

#include "common/appUtil.h"

namespace kav {

void TPhotoState::SetExact(double x, double y) {
  offset = {RoundHalfEven<int32_t>(x), RoundHalfEven<int32_t>(y)};
  fractionX = x - offset.x, fractionY = y - offset.y;
}

TPhotoState TPhotoState::FromPath(std::string path, TPoint offset) {
  TPhotoState photo;
  // The name is read first, because the next line moves path away.
  photo.name = ExtractItemName(path);
  photo.path = std::move(path);
  photo.offset = offset;
  return photo;
}

}  // namespace kav
