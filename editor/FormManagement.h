#pragma once
// Enables and disables the project-dependent commands and tracks whether the
// project has unsaved changes.

namespace kav {

class TfrmMain;

class TFormManagement {
 public:
  void SetMainWindow(TfrmMain* main) {
    if (!main_) main_ = main;
  }
  void UpdateControls();
  void MarkSaved();
  void MarkModified();
  bool IsSaved() const { return saved_; }

 private:
  TfrmMain* main_ = nullptr;
  bool saved_ = true;
};

}  // namespace kav
