#pragma once
// The guide line controls on the work-area panel: one per guide of the
// project's guide list, in list order. The list holds the data; this keeps
// the controls in step with it.
#include <functional>
#include <vector>

#include "editor/workarea/GuideGeometry.h"

class QWidget;

namespace kav {

class TGuideList;
class TGuideShape;

class TGuideManagement {
 public:
  explicit TGuideManagement(TGuideList& list);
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
  TGuideShape* Create();
  // Makes one control per guide of the list and lays them out from it.
  void Sync();
  static void Discard(TGuideShape* guide);

  TGuideList& list_;
  QWidget* parent_ = nullptr;
  std::vector<TGuideShape*> guides_;  // children of the panel; freed here
  int startMargin_ = 0, endMargin_ = 0;
  bool visible_ = true;
  bool locked_ = false;
  TGuideArea area_;
};

}  // namespace kav
