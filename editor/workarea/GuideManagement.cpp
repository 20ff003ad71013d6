/*
 * Owns the guide controls on the panel and keeps them on the same area, margins, visibility and
 * lock. Each setter stores its value as well as passing it on, so that a guide created later
 * starts with the same settings. Both ways of adding a guide run through Add, which needs the
 * parent control to be set first.
 */
#include "editor/workarea/GuideManagement.h"

#include <QWidget>

#include "editor/workarea/GuideShape.h"

namespace kav {

TGuideManagement::~TGuideManagement() {
  // Qt deletes a widget's children along with it, so this collection has to be destroyed before
  // the panel.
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

TGuideShape* TGuideManagement::Create(int type) {
  auto* g = new TGuideShape(parent_, this);
  g->SetGuideType(type);
  g->SetLocked(locked_);
  g->SetStartMargin(startMargin_);
  g->SetEndMargin(endMargin_);
  g->SetAreaSize(area_.width, area_.height);
  g->SetAreaOrigin(area_.left, area_.top);
  // The handlers look up OnChange and OnPress when the event comes, so those may be assigned after
  // guides exist.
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

TGuideShape* TGuideManagement::AddAtPosition(int type, int position) {
  return Add(type, [position](TGuideShape& g) { g.SetPosition(position); });
}

TGuideShape* TGuideManagement::AddByScale(int type, double scale) {
  return Add(type, [scale](TGuideShape& g) { g.SetScale(scale); });
}

TGuideShape* TGuideManagement::Add(int type, const std::function<void(TGuideShape&)>& place) {
  if (!parent_) return nullptr;
  TGuideShape* g = Create(type);
  // Create has already given the control its area and margins when place runs, but it has no index
  // until Renumber.
  place(*g);
  guides_.push_back(g);
  Renumber();
  return g;
}

void TGuideManagement::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  TGuideShape* gone = guides_[static_cast<size_t>(index)];
  // The list is closed up and renumbered before the control goes. It is hidden at once because
  // deleteLater waits for the event loop.
  guides_[static_cast<size_t>(index)] = guides_.back();
  guides_.pop_back();
  Renumber();
  gone->hide();
  gone->deleteLater();
}

void TGuideManagement::DeleteAll() {
  while (!guides_.empty()) {
    // Each guide leaves the list before it is hidden, so the list holds no control that is due for
    // deletion.
    TGuideShape* g = guides_.back();
    guides_.pop_back();
    g->hide();
    g->deleteLater();
  }
}

void TGuideManagement::Renumber() {
  for (size_t i = 0; i < guides_.size(); ++i) guides_[i]->SetIndex(static_cast<int>(i));
}

}  // namespace kav
