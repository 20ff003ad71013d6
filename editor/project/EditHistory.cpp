/*
 * Keeps undo and redo as a list of whole before and after states with a position in it. A commit
 * compares the project with the present state, drops the undone steps and appends or extends one;
 * undo and redo move the position and hand the stored state to the project. The present state must
 * follow every such move, because the next commit takes it as its "before".
 */
#include "editor/project/EditHistory.h"

#include <algorithm>

#include "editor/project/Project.h"

namespace kav {

void TEditHistory::Reset(const TProject& project) {
  steps_.clear();
  position_ = 0;
  present_ = project.State();
}

void TEditHistory::Commit(TProject& project, const std::string& label, bool merge) {
  if (applying_) return;
  if (project.State() == present_) return;
  // Steps hold states for one set of photos, so a changed set makes them all unusable and the
  // history restarts from here.
  if (!project.State().SamePhotos(present_)) {
    Reset(project);
    project.StateChanged();
    return;
  }
  TProjectState now = project.State();
  steps_.resize(position_);  // a new edit drops what was undone
  if (merge && !steps_.empty() && steps_.back().label == label) {
    // Only "after" moves on; "before" stays that of the first edit in the run, so a single undo
    // takes back the whole run.
    steps_.back().after = now;
  } else {
    steps_.push_back({label, present_, now});
    // Past the limit the oldest step goes; position_ is taken from the size afterwards, so it
    // stays at the end.
    if (steps_.size() > limit_) steps_.erase(steps_.begin());
  }
  position_ = steps_.size();
  present_ = std::move(now);
  project.StateChanged();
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
                                   {"box", "ボックス"},         {"auto align", "自動位置合わせ"},
                                   {"rows", "段の数"},          {"hotspot", "ホットスポット"},
                                   {"backdrop", "背景"}};
  // Labels match by prefix and the first entry that fits wins, so a "nudge " label may carry more
  // text after it. A label without an entry is shown as it is.
  for (const Name& n : names)
    if (label.substr(0, n.prefix.size()) == n.prefix) return std::string(n.name);
  return std::string(label);
}

bool TEditHistory::Undo(TProject& project) {
  // A refusal comes before position_ or present_ change, so the history stays usable.
  if (!CanUndo() || !project.State().SamePhotos(steps_[position_ - 1].before)) return false;
  --position_;
  present_ = steps_[position_].before;
  Apply(project, present_);
  return true;
}

bool TEditHistory::Redo(TProject& project) {
  if (!CanRedo() || !project.State().SamePhotos(steps_[position_].after)) return false;
  present_ = steps_[position_].after;
  ++position_;
  Apply(project, present_);
  return true;
}

void TEditHistory::Apply(TProject& project, const TProjectState& state) {
  TEditHistory& history = project.History();
  // While this is set Commit returns at once, so a commit made during Restore cannot record the
  // undo itself as a new edit.
  history.applying_ = true;
  project.Restore(state);
  history.applying_ = false;
  project.StateChanged();
}

}  // namespace kav
