/*
 * Runs the alignment commands against the project's layers and has the work area render again when
 * the picture is affected. The comparison shown is held in two parts: a steady view, chosen by the
 * seam and difference commands, and a timed flip that alternates it with the reference photo.
 * SetCompare is where a flip ends and the steady view changes, so the menu ticks, the timer and
 * the layers stay in step. Commands that alter photos or the box finish by handing the edit to the
 * work area controller, which records it in the history.
 */
#include "editor/workarea/ui/AlignCommands.h"

#include <QAction>
#include <QPainter>
#include <QWidget>

#include "desktop/ui/UserInteraction.h"
#include "editor/project/Project.h"
#include "editor/workarea/CropCoverage.h"
#include "editor/workarea/ui/WorkAreaController.h"
#include "editor/workarea/ui/ufrmAutoAlign.h"

namespace kav {

TAlignCommands::TAlignCommands(QWidget* window, const TAlignView& view, TProject& project,
                               TWorkAreaController& workArea)
    : window_(window), ui_(view), project_(project), workArea_(workArea) {
  flipTimer_.setInterval(FlipMs);
  connect(&flipTimer_, &QTimer::timeout, this, &TAlignCommands::FlipTick);
}

// The layers belong to the project, which has to outlive this object; without the reset they would
// keep a comparison that nothing here could end.
TAlignCommands::~TAlignCommands() { project_.Layers().SetCompareView(TCompareView::None); }

bool TAlignCommands::AutoAlign() {
  if (!project_.HasItems() || !workArea_.EditingAllowed()) return false;
  // Ends a comparison and stops the flip first, so the renders the dialog asks for show the photos
  // themselves and no timer switches the view while it is open.
  SetCompare(TCompareView::None);
  TfrmAutoAlign dialog(window_, project_, [this] { workArea_.RenderAndRepaint(); });
  if (!UserInteraction().RunDialog(dialog) || dialog.result() != QDialog::Accepted) return false;
  workArea_.Edited("auto align");
  return true;
}

void TAlignCommands::FitBoxToCoverage() {
  if (!project_.HasItems() || !workArea_.EditingAllowed()) return;
  const TLayerManagement& layers = project_.Layers();
  const auto box = CoverageCorners(PhotoRects(layers), layers.WorkSize());
  if (!box) {
    UserInteraction().Message(window_, QStringLiteral("全ての写真に共通する範囲がありません。写真の位置を見直してください。"),
                              QStringLiteral("確認"), QMessageBox::Warning, QMessageBox::Ok);
    return;
  }
  // The new corners go in before BandChanged, which commits the project as it then stands.
  project_.SetCorners(*box);
  workArea_.BandChanged();
}

void TAlignCommands::SetCompare(TCompareView view) {
  steady_ = view;
  flipTimer_.stop();
  flipShowsReference_ = false;
  ui_.seam->setChecked(view == TCompareView::Seam);
  ui_.difference->setChecked(view == TCompareView::Difference);
  // Cleared whatever the view, because leaving a flip also comes through here.
  ui_.flip->setChecked(false);
  project_.Layers().SetCompareView(view);
  workArea_.RenderAndRepaint();
}

void TAlignCommands::SeamChanged(bool on) { SetCompare(on ? TCompareView::Seam : TCompareView::None); }

void TAlignCommands::DifferenceChanged(bool on) { SetCompare(on ? TCompareView::Difference : TCompareView::None); }

void TAlignCommands::FlipChanged(bool on) {
  if (!on) {
    SetCompare(steady_);
    return;
  }
  if (!project_.HasItems()) return;
  ui_.flip->setChecked(true);
  flipShowsReference_ = false;
  // The first tick is called directly, so the reference photo appears at once and not after 125
  // ms. With the seam as the steady view the sequence is reference, seam, reference, until
  // SetCompare restores the seam.
  FlipTick();
  flipTimer_.start();
}

void TAlignCommands::FlipTick() {
  flipShowsReference_ = !flipShowsReference_;
  project_.Layers().SetCompareView(flipShowsReference_ ? TCompareView::Reference : steady_);
  workArea_.RenderAndRepaint();
}

void TAlignCommands::SetReference() {
  const TLayerItemObject* active = project_.Layers().ActiveItem();
  if (!active) return;
  project_.Layers().SetReferenceName(active->Name());
  workArea_.RenderAndRepaint();
}

void TAlignCommands::NeighboursOnly(bool on) {
  if (!project_.HasItems()) on = false;
  project_.Layers().SetNeighboursOnly(on);  // the menu item follows in LayersChanged
}

bool TAlignCommands::KeyDown(int key, bool autoRepeat) {
  if (key != FlipKey || !project_.HasItems()) return false;
  // A held key sends repeats; they are swallowed, and a running flip is not restarted by another
  // press.
  if (!autoRepeat && !flipTimer_.isActive()) FlipChanged(true);
  return true;
}

bool TAlignCommands::KeyUp(int key, bool autoRepeat) {
  // The release events of auto-repeat count as handled but must not end the flip, since the key is
  // still down.
  if (key != FlipKey || autoRepeat) return key == FlipKey;
  if (flipTimer_.isActive()) FlipChanged(false);
  return true;
}

void TAlignCommands::PaintCoverage(QPainter& p, int paintedWidth, int paintedHeight) const {
  const TLayerManagement& layers = project_.Layers();
  if (!project_.HasItems()) return;
  const auto box = CoverageCorners(PhotoRects(layers), layers.WorkSize());
  // Nothing to show while every photo covers the whole work bitmap.
  if (!box || *box == TBandCorners{0, 0, 1, 1}) return;
  // The corners are shares of the work bitmap: 0.1 to 0.9 on a painted width of 800 gives a left
  // edge of 80 and a width of 640.
  const QRectF r(box->p1x * paintedWidth, box->p1y * paintedHeight, (box->p2x - box->p1x) * paintedWidth,
                 (box->p2y - box->p1y) * paintedHeight);
  p.setPen(QPen(QColor(0, 170, 200), 1, Qt::DashLine));
  p.setBrush(Qt::NoBrush);
  // Half a pixel inwards puts the 1-pixel pen on pixel centres and keeps the right and bottom
  // lines inside the box.
  p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
}

void TAlignCommands::LayersChanged() {
  // SetCompare renders and repaints, so it is called just when there is a comparison to end.
  if (!project_.HasItems() && (steady_ != TCompareView::None || flipTimer_.isActive())) SetCompare(TCompareView::None);
  ui_.neighbours->setChecked(project_.Layers().NeighboursOnly());  // a tick of the user's own ends it
}

}  // namespace kav
