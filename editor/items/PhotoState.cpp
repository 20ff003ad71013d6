#include "editor/items/PhotoState.h"

#include "common/appUtil.h"

namespace kav {

TPhotoState TPhotoState::FromPath(std::string path, TPoint offset) {
  TPhotoState photo;
  photo.name = ExtractItemName(path);
  photo.path = std::move(path);
  photo.offset = offset;
  return photo;
}

}  // namespace kav
