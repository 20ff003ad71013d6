/*
 * Plays the photos by moving the active item on a timer and rendering it, with the editing
 * controls locked meanwhile. PlayChanged drives the whole cycle: it takes the rate, locks the
 * window and starts the timer, then on stopping undoes these in the reverse order. The lock has to
 * come before the start, because StartPlayback refuses to run until a window state has been saved.
 * Tick shows the photo chosen by the tick before it and then works out the next.
 */
#include "editor/workarea/ui/DataPreview.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>

#include "common/Rounding.h"
#include "editor/items/ui/uflmLayerList.h"
#include "editor/project/Project.h"
#include "editor/workarea/ui/BandManagement.h"
#include "editor/workarea/ui/GuideManagement.h"
#include "editor/workarea/ui/WorkAreaController.h"
#include "editor/workarea/ui/WorkAreaWidgets.h"

namespace kav {

TDataPreview::TDataPreview(QWidget* window, const TPreviewView& view, TProject& project, TWorkAreaController& workArea)
    : window_(window), ui_(view), project_(project), workArea_(workArea) {
  timer_.setInterval(interval_);
  connect(&timer_, &QTimer::timeout, this, &TDataPreview::Tick);
}

void TDataPreview::PlayChanged(bool playing) {
  if (playing) {
    ui_.frameRate->setFocus();
    RateChanged();
    SetEditingAllowed(false);
    StartPlayback();
  } else {
    StopPlayback();
    SetEditingAllowed(true);
    if (QWidget* focused = window_->focusWidget()) focused->clearFocus();
  }
}

void TDataPreview::RateChanged() { SetInterval(IntervalForRate(ui_.frameRate->currentText().toInt())); }

int TDataPreview::IntervalForRate(int framesPerSecond) {
  // 30 gives 33 ms, and 16 gives 62, since 62.5 rounds to the even neighbour. Text that is not a
  // number arrives here as 0 and plays one photo a second.
  return framesPerSecond > 0 ? RoundHalfEven(1000.0 / framesPerSecond) : 1000;
}

void TDataPreview::SetInterval(int ms) {
  // A rate of 120 comes to 8 ms and is dropped here, so the previous interval stays in force.
  if (ms <= 9) return;
  interval_ = ms;
  timer_.setInterval(ms);
}

void TDataPreview::StartPlayback() {
  if (!uiSaved_) return;
  TLayerManagement& layers = project_.Layers();
  if (layers.Count() == 0) return;
  ui_.list->scrLayerList->hide();
  // Tick renders and repaints by itself, so the list's refresh and the automatic composing are off
  // until StopPlayback turns them on again.
  ui_.list->SetAutoRefresh(false);
  layers.SetAutoCompose(false);
  layers.SetPlainView(true);  // the photos as the export makes them, whatever the overlay
  const TLayerItemObject* active = layers.ActiveItem();
  // Playback begins at the active photo, or at the first when none is active.
  nextIndex_ = active ? active->Index() : 0;
  timer_.start();
}

void TDataPreview::StopPlayback() {
  timer_.stop();
  ui_.list->scrLayerList->show();
  ui_.list->SetAutoRefresh(true);
  project_.Layers().SetAutoCompose(true);
  project_.Layers().SetPlainView(false);
  workArea_.RenderAndRepaint();
}

void TDataPreview::Tick() {
  TLayerManagement& layers = project_.Layers();
  if (layers.Count() == 0) return;
  layers.SetActiveIndex(nextIndex_);
  layers.Render();
  ui_.picture->repaint();
  const TLayerItemObject* active = layers.ActiveItem();
  // With rows, the turn of the active photo's row, round and round.
  const TProjectState& state = project_.State();
  const int perRow = state.RowsHold() ? layers.Count() / state.rowCount : layers.Count();
  const int at = active ? active->Index() : 0, rowStart = at / perRow * perRow;
  // With 24 photos in 2 rows perRow is 12: photo 23 has rowStart 12 and is followed by 12 + (11 +
  // 1) % 12 = 12, the start of its own row. The divisions need perRow to be at least 1, so
  // RowsHold() may be true only for a row count from 1 up to the number of photos.
  nextIndex_ = rowStart + (at - rowStart + 1) % perRow;
}

void TDataPreview::SetEditingAllowed(bool allowed) {
  editingAllowed_ = allowed;
  if (allowed)
    RestoreWindowState();
  else
    LockWindowState();
}

void TDataPreview::LockWindowState() {
  uiSaved_ = true;
  // These three are read before anything is disabled, so the saved state holds even if one of them
  // is also among lockedWidgets_.
  saved_.allVisible = ui_.allVisible->isEnabled();
  saved_.allUnVisible = ui_.allUnVisible->isEnabled();
  saved_.save = ui_.save->isEnabled();
  for (QWidget* w : lockedWidgets_) w->setEnabled(false);
  for (QAction* a : lockedActions_) a->setEnabled(false);
  ui_.allVisible->setEnabled(false);
  ui_.allUnVisible->setEnabled(false);
  ui_.save->setEnabled(false);
  saved_.box = workArea_.Band().GetVisible();
  saved_.guides = workArea_.Guides().GetVisible();
  saved_.imageLocked = workArea_.Model().ImageLocked();
  workArea_.Guides().SetVisible(false);
  workArea_.Band().SetVisible(false);
  // The box's controls are hidden but its shadows are shown, which blacks out what lies outside
  // the box.
  workArea_.Band().SetShadowVisible(true);
  workArea_.Model().SetImageLocked(true);
}

void TDataPreview::RestoreWindowState() {
  if (!uiSaved_) return;
  for (QWidget* w : lockedWidgets_) w->setEnabled(true);
  for (QAction* a : lockedActions_) a->setEnabled(true);
  // Set after the loops above, which enable without condition, so the saved state has the last
  // word.
  ui_.allVisible->setEnabled(saved_.allVisible);
  ui_.allUnVisible->setEnabled(saved_.allUnVisible);
  ui_.save->setEnabled(saved_.save);
  workArea_.Guides().SetVisible(saved_.guides);
  workArea_.Band().SetVisible(saved_.box);
  workArea_.Band().SetShadowVisible(false);
  workArea_.Model().SetImageLocked(saved_.imageLocked);
}

}  // namespace kav
