/*
 * Stores the guides in a plain vector and reports changes of the list through one callback.
 * Indexes outside the list are ignored when changing or deleting.
 */
#include "editor/workarea/GuideList.h"

namespace kav {

namespace {
// Any type but horizontal makes a vertical guide.
int Normalised(int type) { return type == GuideHorizontal ? GuideHorizontal : GuideVertical; }
}  // namespace

int TGuideList::Add(int type, double scale) {
  guides_.push_back({Normalised(type), scale});
  ListChanged();
  return Count() - 1;
}

void TGuideList::SetScale(int index, double scale) {
  if (index < 0 || index >= Count()) return;
  guides_[static_cast<size_t>(index)].scale = scale;
}

void TGuideList::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  // Deleting index 1 of A, B, C, D leaves A, D, C, so an index kept for the last guide is no
  // longer valid.
  guides_[static_cast<size_t>(index)] = guides_.back();
  guides_.pop_back();
  ListChanged();
}

void TGuideList::Clear() {
  if (guides_.empty()) return;
  guides_.clear();
  ListChanged();
}

void TGuideList::Assign(const std::vector<TGuide>& guides) {
  guides_.clear();
  for (const TGuide& g : guides) guides_.push_back({Normalised(g.type), g.scale});
  ListChanged();
}

void TGuideList::ListChanged() {
  if (OnListChanged) OnListChanged();
}

}  // namespace kav
