#pragma once
// The guide lines of the project: their controls on the work-area panel, in
// collection order (the order the project file writes them).
#include <functional>
#include <vector>

#include "editor/workarea/GuideGeometry.h"

class QWidget;

namespace kav {

class TGuideShape;

class TGuideManagement {
 public:
  TGuideManagement() = default;
  ~TGuideManagement();
  TGuideManagement(const TGuideManagement&) = delete;
  TGuideManagement& operator=(const TGuideManagement&) = delete;

  void SetParentControl(QWidget* parent) {
    if (parent) parent_ = parent;
  }
  void SetAreaSize(int width, int height);
  void SetAreaOrigin(int left, int top);
  void SetStartMargin(int margin);
  void SetEndMargin(int margin);
  void SetVisible(bool on);
  bool GetVisible() const { return visible_; }
  void SetLocked(bool on);
  bool GetLocked() const { return locked_; }
  void LayoutAll();

  int Count() const { return static_cast<int>(guides_.size()); }
  TGuideShape* GetGuide(int index) const;
  TGuideShape* LastGuide() const { return guides_.empty() ? nullptr : guides_.back(); }
  TGuideShape* AddAtPosition(int type, int position);
  TGuideShape* AddByScale(int type, double scale);
  // The last guide takes the removed one's slot. The control itself goes once
  // its own event handling has finished.
  void Delete(int index);
  void DeleteAll();

  std::function<void()> OnPress;
  std::function<void()> OnChange;

 private:
  TGuideShape* Create(int type);
  TGuideShape* Add(int type, const std::function<void(TGuideShape&)>& place);
  void Renumber();

  QWidget* parent_ = nullptr;
  std::vector<TGuideShape*> guides_;  // children of the panel; freed here
  int startMargin_ = 0, endMargin_ = 0;
  bool visible_ = true;
  bool locked_ = false;
  TGuideArea area_;
};

}  // namespace kav
