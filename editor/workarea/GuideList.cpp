#include "editor/workarea/GuideList.h"

namespace kav {

int TGuideList::Add(int type, double scale) {
  if (type != GuideVertical && type != GuideHorizontal) return -1;
  guides_.push_back({type, scale});
  ListChanged();
  return Count() - 1;
}

void TGuideList::SetScale(int index, double scale) {
  if (index < 0 || index >= Count()) return;
  guides_[static_cast<size_t>(index)].scale = scale;
}

void TGuideList::Delete(int index) {
  if (index < 0 || index >= Count()) return;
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
  for (const TGuide& g : guides)
    if (g.type == GuideVertical || g.type == GuideHorizontal) guides_.push_back(g);
  ListChanged();
}

void TGuideList::ListChanged() {
  if (OnListChanged) OnListChanged();
}

}  // namespace kav
