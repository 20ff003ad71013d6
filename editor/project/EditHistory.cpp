#include "editor/project/EditHistory.h"

#include <algorithm>

#include "editor/project/Project.h"

namespace kav {

TEditState TEditState::Of(const TProject& project) {
  TEditState state;
  const TLayerManagement& layers = project.Layers();
  for (int i = 0; i < layers.Count(); ++i) {
    const TLayerItemObject& item = *layers.GetItem(i);
    state.items.emplace_back(item.Name(), item.Offset());
  }
  state.rotation = project.Rotation();
  state.guides = project.Guides().All();
  state.corners = project.Corners();
  return state;
}

bool TEditState::SameItems(const TEditState& other) const {
  if (items.size() != other.items.size()) return false;
  std::vector<std::string> a, b;
  for (const auto& [name, offset] : items) a.push_back(name);
  for (const auto& [name, offset] : other.items) b.push_back(name);
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return a == b;
}

void TEditHistory::Reset(const TProject& project) {
  steps_.clear();
  position_ = 0;
  present_ = TEditState::Of(project);
}

void TEditHistory::Commit(const TProject& project, const std::string& label, bool merge) {
  if (applying_) return;
  TEditState now = TEditState::Of(project);
  if (now == present_) return;
  if (!now.SameItems(present_)) {
    Reset(project);
    return;
  }
  steps_.resize(position_);  // a new edit drops what was undone
  if (merge && !steps_.empty() && steps_.back().label == label) {
    steps_.back().after = now;
  } else {
    steps_.push_back({label, present_, now});
    if (steps_.size() > limit_) steps_.erase(steps_.begin());
  }
  position_ = steps_.size();
  present_ = std::move(now);
}

const std::string& TEditHistory::UndoLabel() const {
  static const std::string none;
  return CanUndo() ? steps_[position_ - 1].label : none;
}

const std::string& TEditHistory::RedoLabel() const {
  static const std::string none;
  return CanRedo() ? steps_[position_].label : none;
}

std::string StepName(std::string_view label) {
  struct Name {
    std::string_view prefix, name;
  };
  static constexpr Name names[] = {{"move", "写真の移動"},     {"nudge ", "矢印キーでの移動"},
                                   {"items", "並べ替え・回転"}, {"guide", "ガイド"},
                                   {"box", "ボックス"},         {"auto align", "自動位置合わせ"}};
  for (const Name& n : names)
    if (label.substr(0, n.prefix.size()) == n.prefix) return std::string(n.name);
  return std::string(label);
}

bool TEditHistory::Undo(TProject& project) {
  if (!CanUndo() || !TEditState::Of(project).SameItems(steps_[position_ - 1].before)) return false;
  --position_;
  present_ = steps_[position_].before;
  Apply(project, present_);
  return true;
}

bool TEditHistory::Redo(TProject& project) {
  if (!CanRedo() || !TEditState::Of(project).SameItems(steps_[position_].after)) return false;
  present_ = steps_[position_].after;
  ++position_;
  Apply(project, present_);
  return true;
}

void TEditHistory::Apply(TProject& project, const TEditState& state) {
  TEditHistory& history = project.History();
  history.applying_ = true;
  TLayerManagement& layers = project.Layers();
  // Offsets first, without a notice each; the order, rotation and the rest tell their subscribers.
  std::vector<std::string> order;
  for (const auto& [name, offset] : state.items) {
    if (TLayerItemObject* item = layers.FindByName(name)) item->SetOffset(offset);
    order.push_back(name);
  }
  if (state.rotation != project.Rotation()) project.SetRotation(state.rotation);
  if (state.guides != project.Guides().All()) project.Guides().Assign(state.guides);
  project.SetCorners(state.corners);
  layers.Reorder(order);  // tells the collection's subscribers once, order changed or not
  history.applying_ = false;
}

}  // namespace kav
