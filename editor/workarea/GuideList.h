#pragma once
// The project's guide lines as data: type and normalised position per guide,
// in the order the project file lists them. The guide controls show and edit
// this list; they hold no guide data of their own.
#include <functional>
#include <vector>

#include "editor/workarea/GuideGeometry.h"

namespace kav {

struct TGuide {
  int type = GuideVertical;  // GuideHorizontal (1) or GuideVertical (0)
  double scale = 0;          // fraction of the painted work bitmap
  bool operator==(const TGuide&) const = default;
};

class TGuideList {
 public:
  // Over a list of its own, or over the project's.
  TGuideList() : guides_(own_) {}
  explicit TGuideList(std::vector<TGuide>& guides) : guides_(guides) {}
  TGuideList(const TGuideList&) = delete;
  TGuideList& operator=(const TGuideList&) = delete;

  int Count() const { return static_cast<int>(guides_.size()); }
  const TGuide& At(int index) const { return guides_.at(static_cast<size_t>(index)); }
  const std::vector<TGuide>& All() const { return guides_; }

  // Returns the new guide's index. Any type but horizontal gives a vertical guide.
  int Add(int type, double scale);
  void SetScale(int index, double scale);
  // The last guide takes the removed one's slot.
  void Delete(int index);
  void Clear();
  void Assign(const std::vector<TGuide>& guides);

  // Told after the number or order of guides changed (not after a scale change).
  std::function<void()> OnListChanged;

 private:
  void ListChanged();
  std::vector<TGuide> own_;
  std::vector<TGuide>& guides_;
};

}  // namespace kav
