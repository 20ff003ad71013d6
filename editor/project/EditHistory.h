#pragma once
// The project's edit history: the project's states, stored whole, and steps
// between them to go back and forth. The history knows the present state; an
// edit is recorded by committing once it is complete, so a whole drag, or a
// change of every offset at once, is one step. Changes it cannot take back
// (items added or removed, a project loaded) start it afresh.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/project/ProjectState.h"

namespace kav {

class TProject;

// What a step's label says to a user ("move" is 写真の移動).
std::string StepName(std::string_view label);

class TEditHistory {
 public:
  static constexpr size_t DefaultLimit = 200;
  explicit TEditHistory(size_t limit = DefaultLimit) : limit_(limit) {}

  // Forgets every step; the project as it is now is the present.
  void Reset(const TProject& project);
  // Records what changed since the present as one step named `label`; nothing
  // when nothing changed. A step with the label of the step before it that
  // `merge` allows joins it (a run of arrow-key nudges of one photo). Starts
  // afresh instead when the photos themselves changed.
  void Commit(TProject& project, const std::string& label, bool merge = false);

  bool CanUndo() const { return position_ > 0; }
  bool CanRedo() const { return position_ < steps_.size(); }
  const std::string& UndoLabel() const;
  const std::string& RedoLabel() const;
  // Puts the project back as it was before the last step (after it, for redo).
  bool Undo(TProject& project);
  bool Redo(TProject& project);

  // What the project looks like after the history's last commit, undo or redo.
  const TProjectState& Present() const { return present_; }

 private:
  struct TStep {
    std::string label;
    TProjectState before, after;
  };
  static void Apply(TProject& project, const TProjectState& state);

  size_t limit_;
  bool applying_ = false;  // the project's own notices while a step is applied are no edits
  std::vector<TStep> steps_;
  size_t position_ = 0;  // steps before it are done, from it on undone
  TProjectState present_;
};

}  // namespace kav
