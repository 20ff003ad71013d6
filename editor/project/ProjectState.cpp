/*
 * Compares two photo lists by name alone, using sorted copies: {a, b, a} matches {b, a, a} but not
 * {a, b, b}.
 */
#include "editor/project/ProjectState.h"

#include <algorithm>

namespace kav {

bool TProjectState::SamePhotos(const TProjectState& other) const {
  if (photos.size() != other.photos.size()) return false;
  std::vector<std::string> a, b;
  for (const TPhotoState& photo : photos) a.push_back(photo.name);
  for (const TPhotoState& photo : other.photos) b.push_back(photo.name);
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return a == b;
}

}  // namespace kav
