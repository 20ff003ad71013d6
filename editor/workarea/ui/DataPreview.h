#pragma once
// The simple preview: plays the photos in sequence order inside the work area
// at the chosen frame rate, looping (with rows, the active photo's row), with
// everything outside the trimming box black. While it plays every editing command is locked; stopping restores the
// window as it was.
#include <QObject>
#include <QList>
#include <QTimer>

class QAction;
class QComboBox;
class QWidget;

namespace kav {

class TProject;
class TWorkAreaController;
class TPaintBox;
class TflmLayerList;

// The widgets the preview works with: the item list it hides while playing, the
// picture it repaints, the buttons whose state it keeps across the lock, and
// the frame-rate list it plays at.
struct TPreviewView {
  TflmLayerList* list;
  TPaintBox* picture;
  QWidget* allVisible;
  QWidget* allUnVisible;
  QWidget* save;
  QComboBox* frameRate;
};

class TDataPreview : public QObject {
  Q_OBJECT
 public:
  TDataPreview(QWidget* window, const TPreviewView& view, TProject& project, TWorkAreaController& workArea);

  // Milliseconds; values below 10 are ignored. A running timer takes it at once.
  void SetInterval(int ms);
  int Interval() const { return interval_; }
  void StartPlayback();
  void StopPlayback();
  // The preview command: playing locks the editing and takes the list's rate;
  // stopping unlocks it and leaves no control with the focus, so the arrow keys work again.
  void PlayChanged(bool playing);
  // The frame-rate list's choice.
  void RateChanged();
  bool Playing() const { return timer_.isActive(); }
  void SetEditingAllowed(bool allowed);
  bool IsEditingAllowed() const { return editingAllowed_; }
  // The controls disabled while the preview plays (the command table's rows locked in preview).
  void SetLockedControls(QList<QWidget*> widgets, QList<QAction*> actions) {
    lockedWidgets_ = std::move(widgets);
    lockedActions_ = std::move(actions);
  }
  // Shows the next item.
  void Tick();

  // The frame interval of a frames-per-second entry, rounded halves to even.
  static int IntervalForRate(int framesPerSecond);

 private:
  void LockWindowState();
  void RestoreWindowState();
  QList<QWidget*> lockedWidgets_;
  QList<QAction*> lockedActions_;

  QWidget* window_;
  TPreviewView ui_;
  TProject& project_;
  TWorkAreaController& workArea_;
  QTimer timer_;
  bool editingAllowed_ = true;
  bool uiSaved_ = false;
  int nextIndex_ = 0;
  int interval_ = 100;
  struct {
    bool allVisible = false, allUnVisible = false, box = false, guides = false, imageLocked = false, save = false;
  } saved_;
};

}  // namespace kav
