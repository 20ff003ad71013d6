/*
 * Ties the work area's widgets to the project: it shows the bitmap the layers render into, and
 * turns pointer, key, ruler and menu input into edits. An edit first changes the project and then
 * goes through Edited, which commits a history step and marks the project unsaved. The model holds
 * the drag and the scaling, while the guides, the box and the hotspot marks are separate overlays
 * that Paint keeps aligned with the picture. The mask check and the backdrop preview both work on
 * the pixels inside the trimming box and share one cached reference picture.
 */
#include "editor/workarea/ui/WorkAreaController.h"

#include <algorithm>
#include <cmath>

#include <QAction>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QTimer>

#include "desktop/ui/UserInteraction.h"
#include "editor/MenuCommands.h"
#include "editor/project/Project.h"
#include "editor/workarea/ui/BandManagement.h"
#include "editor/workarea/ui/GuideManagement.h"
#include "editor/workarea/ui/GuideShape.h"
#include "editor/workarea/ui/SpotMarks.h"
#include "editor/workarea/ui/ufrmBackdrop.h"
#include "editor/workarea/ui/ufrmHotspots.h"
#include "editor/workarea/ui/ufrmMaskCheck.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "common/ImageKit7.h"
#include "editor/export/BackdropKey.h"
#include "editor/workarea/ui/WorkAreaWidgets.h"

namespace kav {

namespace {

// A transparent frame as an image editor shows one: laid on light chequers.
void OnChequers(cv::Mat& picture, const cv::Mat& alpha) {
  for (int y = 0; y < picture.rows; ++y) {
    cv::Vec3b* p = picture.ptr<cv::Vec3b>(y);
    const uint8_t* a = alpha.ptr<uint8_t>(y);
    for (int x = 0; x < picture.cols; ++x) {
      // Squares of 8 pixels alternate between white and light grey. At alpha 128 the share is
      // about 0.5, so a channel of 100 over white becomes 177.
      const float under = ((x / 8 + y / 8) % 2) ? 204.0f : 255.0f, share = a[x] / 255.0f;
      for (int c = 0; c < 3; ++c) p[x][c] = cv::saturate_cast<uint8_t>(p[x][c] * share + under * (1 - share));
    }
  }
}

// The outline of the mask (the pixels the object holds at least half of, next
// to one it does not), in a colour no backdrop has, `width` pixels wide.
void DrawEdge(cv::Mat& picture, const cv::Mat& alpha, int width) {
  const cv::Mat held = alpha >= 128;
  cv::Mat inside;
  // The square reaches `width` pixels to each side, so erosion strips that much from the rim:
  // width 2 means a 5 × 5 square. OpenCV's default border does not erode, so an object cut off by
  // the picture's edge gets no line along it.
  cv::erode(held, inside, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * width + 1, 2 * width + 1)));
  // What was held but did not survive the erosion is the rim, so the line lies inside the object
  // and covers none of the backdrop.
  picture.setTo(cv::Scalar(255, 0, 255), held & ~inside);
}

}  // namespace

TWorkAreaController::TWorkAreaController(QWidget* window, const TWorkAreaView& view, TProject& project)
    : WorkBitmap(100, 100), window_(window), ui_(view), project_(project) {
  // The guide lines, measured from the view's top-left.
  guides_ = std::make_unique<TGuideManagement>(project_.Guides());
  guides_->SetParentControl(ui_.panel);
  guides_->SetAreaOrigin(ui_.picture->x(), ui_.picture->y());
  guides_->SetStartMargin(25);
  guides_->SetEndMargin(5);
  guides_->OnChange = [this] { GuideChanged(); };
  // The trimming box shows the project's corners and hands back each finished drag.
  band_ = std::make_unique<TBandManagement>(project_);
  band_->Attach(ui_.panel);
  band_->SetAreaOrigin(ui_.picture->x(), ui_.picture->y());
  band_->OnChange = [this] { BandChanged(); };
  // The hotspots' marks, over the picture; a mark dropped is one step.
  spots_ = std::make_unique<TSpotMarks>(ui_.panel, project_);
  spots_->MayEdit = [this] { return EditingAllowed(); };
  spots_->OnMoved = [this] { Edited("hotspot"); };
  // From here on the layers render into this object's own bitmap, so the destructor has to detach
  // it before the bitmap goes.
  project_.Layers().SetDrawTarget(&WorkBitmap);
  // Photos start out locked against moving until ImageLockChanged says otherwise.
  model_.SetImageLocked(true);
  historyShown_ = project_.SubscribeState("history commands", [this](const TProject&) { UpdateHistoryCommands(); });
}

TWorkAreaController::~TWorkAreaController() {
  project_.Layers().SetDrawTarget(nullptr);
}

// With no query set, editing is allowed.
bool TWorkAreaController::EditingAllowed() const { return !EditingAllowedQuery || EditingAllowedQuery(); }

void TWorkAreaController::Paint(QPainter& p) {
  // An empty project shows a white 100 × 100 square in place of the last photo rendered.
  if (!project_.HasItems()) {
    WorkBitmap.SetSize(100, 100);
    WorkBitmap.FillWhite();
  }
  if (WorkBitmap.Empty()) return;
  const bool areaChanged =
      model_.Fit(ui_.picture->width(), ui_.picture->height(), WorkBitmap.Width(), WorkBitmap.Height());
  // The image wraps the bitmap's memory without copying it, so it is good only until the bitmap is
  // resized. The stride is passed because rows may be longer than their pixels.
  const QImage image(WorkBitmap.Data(), WorkBitmap.Width(), WorkBitmap.Height(),
                     static_cast<qsizetype>(WorkBitmap.Stride()), QImage::Format_BGR888);
  // A plain stretch without smoothing: the photo's pixels stay visible for alignment.
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.drawImage(QRect(0, 0, model_.PaintedWidth(), model_.PaintedHeight()), image);
  // The overlays are child widgets that get moved when told of an area, so they are told just when
  // the fit changed and not on each paint.
  if (areaChanged) {
    guides_->SetAreaSize(model_.PaintedWidth(), model_.PaintedHeight());
    band_->SetAreaSize(model_.PaintedWidth(), model_.PaintedHeight());
    spots_->SetArea(ui_.picture->pos(), model_.DisplayScale());
  }
}

QString TWorkAreaController::LockedNotice() {
  // The WM1 entry has to stay in the command table with at least one shortcut, since both are used
  // here without a check.
  const TMenuCommand* lock = FindMenuCommand("WM1");
  const QString name = QString::fromStdString(PlainCaption(lock->caption));
  const QString key = QString::fromUtf8(lock->shortcuts.front().data(), static_cast<qsizetype>(lock->shortcuts.front().size()));
  return QStringLiteral("%1中のため写真は動かせません。%1（%2）を解除してください。").arg(name, key);
}

void TWorkAreaController::DragDown(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !EditingAllowed()) return;
  // Takes the focus from whichever control has it and gives it to the window itself.
  if (QWidget* focused = window_->focusWidget()) focused->clearFocus();
  window_->setFocus();
  if (model_.ImageLocked() && project_.HasItems()) ui_.status->showMessage(LockedNotice(), 10000);
  const TLayerItemObject* active = project_.Layers().ActiveItem();
  const QPoint at = e->position().toPoint();
  // The drag is measured from the photo's offset at the press. The timer runs only if the model
  // accepts the press as the start of a drag.
  if (model_.Press({at.x(), at.y()}, project_.HasItems(), active ? active->Offset() : TPoint{})) ui_.dragTimer->start();
}

void TWorkAreaController::DragMove(QMouseEvent* e) {
  if (!EditingAllowed() || !project_.HasItems() || !model_.Dragging()) return;
  const QPoint at = e->position().toPoint();
  // Only the pointer is recorded here. DragTick applies it, so rendering keeps the timer's pace
  // however fast the mouse events come.
  model_.Move({at.x(), at.y()});
}

void TWorkAreaController::DragUp(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !EditingAllowed() || !project_.HasItems()) return;
  ui_.dragTimer->stop();
  if (model_.Release()) {
    // The tick may not have come since the last move: the photo ends where the pointer did.
    if (TLayerItemObject* active = project_.Layers().ActiveItem()) active->SetOffset(model_.DragTargetPosition());
    RenderAndRepaint();
    // The ticks commit nothing, so a whole drag becomes one history step.
    Edited("move");
  }
}

void TWorkAreaController::DragTick() {
  TLayerItemObject* active = project_.Layers().ActiveItem();
  if (!active) return;
  active->SetOffset(model_.DragTargetPosition());
  RenderAndRepaint();
}

void TWorkAreaController::Edited(const std::string& label, bool merge) {
  // The commit takes the project as it is now, so callers make their change first.
  project_.History().Commit(project_, label, merge);
  project_.SetSaved(false);
}

void TWorkAreaController::UpdateHistoryCommands() {
  const TEditHistory& history = project_.History();
  ui_.undo->setEnabled(history.CanUndo());
  ui_.redo->setEnabled(history.CanRedo());
  // The menu's captions, naming the step they take back or bring again.
  auto caption = [](std::string_view command, const std::string& label) {
    std::string text(FindMenuCommand(command)->caption);
    // The step's name goes before the mnemonic: "Undo(&U)" with a step named X becomes
    // "Undo（X）(&U)". Without a mnemonic rfind returns npos, and the minimum turns that into the
    // end of the text.
    if (!label.empty()) text.insert(std::min(text.rfind("(&"), text.size()), "（" + StepName(label) + "）");
    return QString::fromStdString(text);
  };
  ui_.undo->setText(caption("WM7", history.UndoLabel()));
  ui_.redo->setText(caption("WMRedo", history.RedoLabel()));
}

void TWorkAreaController::Undo() {
  // Refused during a drag, because the next tick would set the photo to the drag's target and
  // overwrite the position just restored.
  if (!EditingAllowed() || model_.Dragging() || !project_.History().Undo(project_)) return;
  RenderAndRepaint();
  // Taking a step back also counts as a change since the last save.
  project_.SetSaved(false);
}

void TWorkAreaController::Redo() {
  if (!EditingAllowed() || model_.Dragging() || !project_.History().Redo(project_)) return;
  RenderAndRepaint();
  project_.SetSaved(false);
}

void TWorkAreaController::RenderAndRepaint() {
  project_.Layers().Render();
  ui_.picture->repaint();
}

void TWorkAreaController::DensityChanged(int percent) {
  project_.Layers().SetMonoDensity(percent / 100.0);
  project_.Layers().Render();
  // update() queues the paint, so several quick changes of the density can share one, whereas
  // repaint() would paint for each.
  ui_.picture->update();
}

void TWorkAreaController::ImageLockChanged(bool locked) { model_.SetImageLocked(locked); }

// Returns whether the key was used up. A locked photo counts as used, with a notice in the status
// bar; other keys, no active photo or a locked-out editor return false, leaving the key to the
// caller.
bool TWorkAreaController::Nudge(int key) {
  using Arrow = TWorkAreaModel::Arrow;
  std::optional<Arrow> arrow;
  switch (key) {
    case Qt::Key_Left: arrow = Arrow::Left; break;
    case Qt::Key_Up: arrow = Arrow::Up; break;
    case Qt::Key_Right: arrow = Arrow::Right; break;
    case Qt::Key_Down: arrow = Arrow::Down; break;
    default: return false;
  }
  TLayerItemObject* active = project_.Layers().ActiveItem();
  if (!active || !EditingAllowed()) return false;
  if (model_.ImageLocked()) {
    ui_.status->showMessage(LockedNotice(), 10000);
    return true;
  }
  const auto moved = model_.Nudge(*arrow, project_.HasItems(), active->Offset());
  // The model gave no new offset, so nothing is rendered or committed.
  if (!moved) return false;
  active->SetOffset(*moved);
  RenderAndRepaint();
  Edited("nudge " + active->Name(), true);  // a run of nudges of one photo is one step
  return true;
}

void TWorkAreaController::PanelResized(QSize size) {
  guides_->LayoutAll();
  // The guides are laid out on every call, the box only when the size really differs from the last
  // one.
  if (size != lastPanelSize_) band_->Layout(false);
  lastPanelSize_ = size;
}

void TWorkAreaController::LayerChanged() {
  // Order and rotation are edits; items added or removed start the history afresh.
  project_.History().Commit(project_, "items");
  project_.Layers().Render();
  ui_.picture->update();
}

TWorkAreaController::TRulerDrag& TWorkAreaController::Ruler(int type) {
  return type == GuideHorizontal ? hoRuler_ : verRuler_;
}

void TWorkAreaController::RulerDown(QMouseEvent* e, int type) {
  if (e->button() != Qt::LeftButton || !guides_->GetVisible() || guides_->GetLocked()) return;
  TRulerDrag& drag = Ruler(type);
  const QWidget* ruler = type == GuideHorizontal ? static_cast<QWidget*>(ui_.horizontalRuler) : ui_.verticalRuler;
  // The guide lives on the panel, so the pointer is taken from the ruler's coordinates to those of
  // its parent.
  const QPoint at = ruler->mapToParent(e->position().toPoint());
  drag.guide = guides_->AddAtPosition(type, type == GuideHorizontal ? at.y() : at.x());
  if (!drag.guide) return;
  drag.guide->PressAt(drag.guide->pos());  // as if pressed at its own top-left
  // Kept in the ruler's own coordinates: RulerMove uses only differences, which are the same in
  // both systems.
  drag.last = type == GuideHorizontal ? e->position().toPoint().y() : e->position().toPoint().x();
  drag.active = true;
  ui_.panel->setCursor(type == GuideHorizontal ? Qt::SplitVCursor : Qt::SplitHCursor);
}

void TWorkAreaController::RulerMove(QMouseEvent* e, int type) {
  TRulerDrag& drag = Ruler(type);
  if (!drag.active || !drag.guide || !guides_->GetVisible() || guides_->GetLocked()) return;
  const int now = type == GuideHorizontal ? e->position().toPoint().y() : e->position().toPoint().x();
  const QPoint by = type == GuideHorizontal ? QPoint(0, now - drag.last) : QPoint(now - drag.last, 0);
  // The guide was pressed at its top-left, so its position plus the step is where the pointer
  // would be. With last at 12 and the pointer now at 15, a horizontal guide goes down by 3.
  drag.guide->MoveTo(drag.guide->pos() + by);
  drag.last = now;
}

void TWorkAreaController::RulerUp(QMouseEvent* e, int type) {
  TRulerDrag& drag = Ruler(type);
  if (e->button() != Qt::LeftButton || !drag.active || !guides_->GetVisible() || guides_->GetLocked()) return;
  drag.active = false;
  ui_.panel->unsetCursor();
  // The pointer is cleared before the release, so whatever ReleaseAt sets off already finds the
  // ruler's drag over.
  if (TGuideShape* guide = std::exchange(drag.guide, nullptr)) guide->ReleaseAt();
}

void TWorkAreaController::GuideShowChanged(bool shown) { guides_->SetVisible(shown); }

void TWorkAreaController::GuideLockChanged(bool locked) { guides_->SetLocked(locked); }

void TWorkAreaController::DeleteAllGuides() {
  if (guides_->Count() == 0) return;
  if (AskOkCancel(window_, QStringLiteral("全てのガイドラインを削除します。復旧はできません。よろしいですか？")))
    guides_->DeleteAll();
}

void TWorkAreaController::TrimShowChanged(bool shown) { band_->SetVisible(shown); }

void TWorkAreaController::TrimLockChanged(bool locked) { band_->SetLocked(locked); }

void TWorkAreaController::ShowOverlays(bool box, bool guides) {
  band_->SetVisible(box);
  guides_->SetVisible(guides);
}

void TWorkAreaController::GuideChanged() { Edited("guide"); }

void TWorkAreaController::BandChanged() { Edited("box"); }

void TWorkAreaController::EditHotspots() {
  if (!EditingAllowed() || !project_.HasItems()) return;
  const TLayerItemObject* active = project_.Layers().ActiveItem();
  // A new point starts in the middle of the trimming box.
  const TBandCorners& c = project_.Corners();
  // The corners are shares of the work bitmap: 0.2 and 0.8 on a width of 1000 put the point at
  // 500.
  const TSpotPlace middle{(c.p1x + c.p2x) / 2 * WorkBitmap.Width(), (c.p1y + c.p2y) / 2 * WorkBitmap.Height()};
  // The index is -1 when no photo is active. The project changes only after the dialog is
  // accepted.
  TfrmHotspots dialog(window_, project_.State(), active ? active->Index() : -1, middle);
  if (!UserInteraction().RunDialog(dialog) || dialog.result() != QDialog::Accepted) return;
  // Accepting without a change leaves no step in the history and does not mark the project
  // unsaved.
  if (dialog.Hotspots() == project_.State().hotspots) return;
  project_.SetHotspots(dialog.Hotspots());
  Edited("hotspots");
}

void TWorkAreaController::EditBackdrop() {
  if (!EditingAllowed() || !project_.HasItems()) return;
  TfrmBackdrop dialog(window_, project_.State().backdrop);
  if (!UserInteraction().RunDialog(dialog) || dialog.result() != QDialog::Accepted) return;
  const std::optional<TBackdropSetting> chosen = dialog.Setting();
  if (!chosen || *chosen == project_.State().backdrop) return;
  project_.SetBackdrop(*chosen);
  Edited("backdrop");
  // Rendering comes after the setting is stored, because the hook set by ShowBackdrop reads it
  // from the project during the render.
  RenderAndRepaint();
}

// Holds one picture, keyed by path and size. A failed load is kept as an empty picture, so the
// file is not tried again and the message not repeated on each render. The returned reference
// shows another picture once a call with a different key has replaced it.
const Bitmap24& TWorkAreaController::ReferenceAt(const std::string& path, int width, int height) {
  if (reference_.path != path || reference_.width != width || reference_.height != height) {
    reference_ = {path, width, height, IKBitmapFromDib(IKFileLoadScaled(std::filesystem::path(path), width, height))};
    if (reference_.picture.Empty())
      ui_.status->showMessage(QStringLiteral("背景: 空の背景の写真を読めません: %1").arg(QString::fromStdString(path)), 10000);
  }
  return reference_.picture;
}

namespace {

// The trimming box in the work area's pixels.
cv::Rect BoxIn(const TBandCorners& c, int width, int height) {
  // Minimum and maximum let the two corners come in either order. The far edges are clamped to
  // start no earlier than the near ones, so the size is never negative. Shares of 0.25 and 0.75 on
  // a width of 1001 truncate to 250 and 750, a box 500 wide.
  const int left = std::clamp(static_cast<int>(std::min(c.p1x, c.p2x) * width), 0, width);
  const int top = std::clamp(static_cast<int>(std::min(c.p1y, c.p2y) * height), 0, height);
  const int right = std::clamp(static_cast<int>(std::max(c.p1x, c.p2x) * width), left, width);
  const int bottom = std::clamp(static_cast<int>(std::max(c.p1y, c.p2y) * height), top, height);
  return {left, top, right - left, bottom - top};
}

cv::Mat ViewOf(const Bitmap24& b) {
  // The matrix shares the bitmap's memory, and the cast drops const only because cv::Mat has no
  // read-only form. Callers must not write through it, and must clone what has to outlive the
  // bitmap.
  return cv::Mat(b.Height(), b.Width(), CV_8UC3, const_cast<uint8_t*>(b.Data()), b.Stride());
}

}  // namespace

// Gives back the dialog's choice, or -1 without photos, with a box under 16 pixels either way, or
// when the dialog is not accepted.
int TWorkAreaController::CheckMasks() {
  TLayerManagement& layers = project_.Layers();
  if (!project_.HasItems()) return -1;
  const TWorkSize work = layers.WorkSize();
  const cv::Rect box = BoxIn(project_.Corners(), work.width, work.height);
  if (box.width < 16 || box.height < 16) {
    UserInteraction().Message(window_, QStringLiteral("トリミング枠が小さすぎて、背景を確認できません。"),
                              QStringLiteral("背景のマスクの確認"), QMessageBox::Information, QMessageBox::Ok);
    return -1;
  }
  // Each photo's box as the work area shows it (the photo at its offset; black past its edge).
  std::vector<cv::Mat> boxes;
  QStringList names;
  for (int i = 0; i < layers.Count(); ++i) {
    const TLayerItemObject* item = layers.GetItem(i);
    cv::Mat cut(box.size(), CV_8UC3, cv::Scalar(0, 0, 0));
    if (const Bitmap24* picture = item->DisplayBitmap(); picture && !picture->Empty()) {
      // The box is moved into the photo's coordinates and cut to the photo. With the box at 10,
      // 100 wide, and a 200-pixel photo at offset 30, it spans -20 to 80; the part from 0 to 80 is
      // copied to column 20 of the cut, and the first 20 columns stay black.
      const cv::Rect inPhoto = cv::Rect(box.x - item->Offset().x, box.y - item->Offset().y, box.width, box.height) &
                               cv::Rect(0, 0, picture->Width(), picture->Height());
      if (!inPhoto.empty())
        ViewOf(*picture)(inPhoto).copyTo(cut(inPhoto - cv::Point(box.x - item->Offset().x, box.y - item->Offset().y)));
    }
    // A photo without a picture still adds its black cut, so boxes and names keep the photos'
    // numbering.
    boxes.push_back(cut);
    names << QString::fromStdString(std::filesystem::path(item->FileName()).filename().string());
  }
  const TBackdropSetting& setting = project_.State().backdrop;
  cv::Mat empty;
  if (!setting.reference.empty()) {
    const Bitmap24& reference = ReferenceAt(setting.reference, work.width, work.height);
    // Cloned, because the cached picture can be replaced by a later call while the dialog still
    // holds this one.
    if (!reference.Empty()) empty = ViewOf(reference)(box).clone();
  }
  // Even light is taken from the whole pictures, as the export takes it.
  std::vector<cv::Mat> wholes;
  // The list stays empty unless even light is set. A photo without a picture gets an empty matrix,
  // which keeps the indexes aligned.
  for (int i = 0; setting.evenLight && i < layers.Count(); ++i) {
    const Bitmap24* picture = layers.GetItem(i)->DisplayBitmap();
    wholes.push_back(picture && !picture->Empty() ? ViewOf(*picture).clone() : cv::Mat());
  }
  TfrmMaskCheck dialog(window_, std::move(boxes), names, setting, empty, std::move(wholes));
  if (!UserInteraction().RunDialog(dialog) || dialog.result() != QDialog::Accepted) return -1;
  return dialog.Chosen();
}

void TWorkAreaController::ShowMaskEdge(bool on) {
  // The edge is drawn by the hook of ShowBackdrop, so the flag shows nothing while that is off.
  maskEdge_ = on;
  RenderAndRepaint();
}

void TWorkAreaController::ShowBackdrop(bool on) {
  TLayerManagement& layers = project_.Layers();
  if (!on) {
    layers.SetAfterRender({});
  } else {
    // Called with the freshly rendered bitmap and changes it in place, so what Paint shows already
    // has the backdrop applied. The setting and the corners are read anew on each call, so later
    // edits need no new hook.
    layers.SetAfterRender([this](Bitmap24& target) {
      const TBackdropSetting& setting = project_.State().backdrop;
      if (setting.mode == TBackdropSetting::Mode::Keep) return;
      // The box's part of the work area: what the frame will hold.
      const TBandCorners& c = project_.Corners();
      const int left = std::clamp(static_cast<int>(std::min(c.p1x, c.p2x) * target.Width()), 0, target.Width());
      const int top = std::clamp(static_cast<int>(std::min(c.p1y, c.p2y) * target.Height()), 0, target.Height());
      const int right = std::clamp(static_cast<int>(std::max(c.p1x, c.p2x) * target.Width()), left, target.Width());
      const int bottom = std::clamp(static_cast<int>(std::max(c.p1y, c.p2y) * target.Height()), top, target.Height());
      // Below the same 16 pixels as in CheckMasks the render is left as it is.
      if (right - left < 16 || bottom - top < 16) return;
      cv::Mat whole(target.Height(), target.Width(), CV_8UC3, target.Data(), target.Stride());
      const cv::Rect area(left, top, right - left, bottom - top);
      // Keying works on a copy of the box, while `whole` is a view of the target's own memory.
      cv::Mat box = whole(area).clone(), alpha, empty;
      if (!setting.reference.empty()) {
        const Bitmap24& reference = ReferenceAt(setting.reference, target.Width(), target.Height());
        // This is a view into the cached picture, not a copy; it is used only within this call.
        // When the photo could not be read, keying goes on with an empty matrix.
        if (!reference.Empty())
          empty = cv::Mat(reference.Height(), reference.Width(), CV_8UC3, const_cast<uint8_t*>(reference.Data()),
                          reference.Stride())(area);
      }
      const TBackdropKey key = KeyBackdrop(box, setting, {1, 1, 1}, &alpha, empty);
      // The mask may come back empty, so both uses of it test for that first.
      if (setting.mode == TBackdropSetting::Mode::Transparent && !alpha.empty()) OnChequers(box, alpha);
      // At least a pixel wide on the screen, however small the view draws the work area.
      if (maskEdge_ && !alpha.empty())
        DrawEdge(box, alpha, std::max(1, static_cast<int>(std::ceil(1.0 / std::max(0.05, model_.DisplayScale())))));
      // Copying into the view writes the result to the target bitmap; the pixels outside the box
      // are untouched.
      box.copyTo(whole(cv::Rect(left, top, right - left, bottom - top)));
      if (key.reason != TKeyDoubt::None)
        ui_.status->showMessage(QStringLiteral("背景: %1").arg(MaskVerdictText({key.reason})), 10000);
    });
  }
  // Renders for both states, so switching off also clears the last keyed picture.
  RenderAndRepaint();
}

}  // namespace kav
