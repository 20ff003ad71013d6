/*
 * Keeps one line control on the panel for each guide in the list, once a parent is set. Adding and
 * clearing change the list alone; its change callback runs Sync, which creates or discards
 * controls and gives each its index. Delete differs in removing the control itself first. Area,
 * margins, lock and visibility are stored here as well as passed on, so controls made later start
 * with the same settings.
 */
#include "editor/workarea/ui/GuideManagement.h"

#include <QWidget>

#include "editor/workarea/GuideList.h"
#include "editor/workarea/ui/GuideShape.h"

namespace kav {

TGuideManagement::TGuideManagement(TGuideList& list) : list_(list) {
  list_.OnListChanged = [this] { Sync(); };
}

TGuideManagement::~TGuideManagement() {
  // The callback captures this object and the list is not owned here, so it is cleared before the
  // controls go.
  list_.OnListChanged = nullptr;
  for (TGuideShape* g : guides_) delete g;
}

void TGuideManagement::SetAreaSize(int width, int height) {
  if (width > 0) area_.width = width;
  if (height > 0) area_.height = height;
  for (TGuideShape* g : guides_) g->SetAreaSize(area_.width, area_.height);
}

void TGuideManagement::SetAreaOrigin(int left, int top) {
  area_.left = left;
  area_.top = top;
  for (TGuideShape* g : guides_) g->SetAreaOrigin(left, top);
}

void TGuideManagement::SetStartMargin(int margin) {
  startMargin_ = margin;
  for (TGuideShape* g : guides_) g->SetStartMargin(margin);
}

void TGuideManagement::SetEndMargin(int margin) {
  endMargin_ = margin;
  for (TGuideShape* g : guides_) g->SetEndMargin(margin);
}

void TGuideManagement::SetVisible(bool on) {
  visible_ = on;
  for (TGuideShape* g : guides_) g->setVisible(on);
}

void TGuideManagement::SetLocked(bool on) {
  locked_ = on;
  for (TGuideShape* g : guides_) g->SetLocked(on);
}

void TGuideManagement::LayoutAll() {
  for (TGuideShape* g : guides_) g->Layout();
}

TGuideShape* TGuideManagement::GetGuide(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return guides_[static_cast<size_t>(index)];
}

TGuideShape* TGuideManagement::Create() {
  // The setters below lay the control out with its initial index 0; its real place follows when
  // Sync assigns the index.
  auto* g = new TGuideShape(parent_, this, &list_);
  g->SetLocked(locked_);
  g->SetStartMargin(startMargin_);
  g->SetEndMargin(endMargin_);
  g->SetAreaSize(area_.width, area_.height);
  g->SetAreaOrigin(area_.left, area_.top);
  g->OnRelease = [this](TGuideShape&) {
    if (OnChange) OnChange();
  };
  g->OnPress = [this](TGuideShape&) {
    if (OnPress) OnPress();
  };
  g->raise();  // above every earlier control of the panel
  g->setVisible(visible_);
  return g;
}

void TGuideManagement::Sync() {
  while (Count() > list_.Count()) {
    Discard(guides_.back());
    guides_.pop_back();
  }
  while (parent_ && Count() < list_.Count()) guides_.push_back(Create());
  for (int i = 0; i < Count(); ++i) {
    guides_[static_cast<size_t>(i)]->SetIndex(i);
    guides_[static_cast<size_t>(i)]->Layout();
  }
}

TGuideShape* TGuideManagement::AddAtPosition(int type, int position) {
  if (!parent_) return nullptr;
  // Relies on Add running the change callback, because Sync is what makes the control looked up
  // next.
  const int index = list_.Add(type, GuideScaleFromPosition(type, position, area_));
  return GetGuide(index);
}

TGuideShape* TGuideManagement::AddByScale(int type, double scale) {
  if (!parent_) return nullptr;
  return GetGuide(list_.Add(type, scale));
}

void TGuideManagement::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  // The controls follow the list's rule, so each keeps showing its own guide.
  TGuideShape* gone = guides_[static_cast<size_t>(index)];
  // Deleting B from A, B, C, D leaves A, D, C. This has to precede the list's own deletion: Sync
  // would otherwise see one control too many and discard the last, D, instead of B.
  guides_[static_cast<size_t>(index)] = guides_.back();
  guides_.pop_back();
  Discard(gone);
  list_.Delete(index);
}

void TGuideManagement::DeleteAll() { list_.Clear(); }

void TGuideManagement::Discard(TGuideShape* guide) {
  // Hidden at once because deleteLater waits for the event loop, and the call can come from the
  // guide's own release.
  guide->hide();
  guide->deleteLater();
}

}  // namespace kav
