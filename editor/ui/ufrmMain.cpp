/*
 * Builds the editor's main window, makes one controller per subsystem and connects menus, buttons,
 * mouse, keys and drops to them. The constructor creates the controllers in dependency order
 * around the shared project_; a command then runs from its row in CommandTable through a short
 * handler into a controller. Changes to the photo collection come back through a subscription and
 * reach the work area and the alignment. Import, load and export may still be running when a close
 * is requested, so closeEvent cancels them and the window closes after they report their end. The
 * destructor takes the controllers down in an order of its own, because several hold references to
 * others.
 */
#include "editor/ui/ufrmMain.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

#include "common/Rounding.h"
#include "common/appUtil.h"
#include "desktop/ui/Resources.h"
#include "desktop/ui/UserInteraction.h"
#include "desktop/ui/appUtilGui.h"
#include "editor/export/ui/ExportCommands.h"
#include "editor/items/ui/ItemCommands.h"
#include "editor/items/ui/uflmLayerList.h"
#include "editor/project/ui/ProjectCommands.h"
#include "editor/ui/AppLinks.h"
#include "editor/ui/FormManagement.h"
#include "editor/ui/ShellCommands.h"
#include "editor/ui/SystemStatus.h"
#include "editor/workarea/GuideGeometry.h"
#include "editor/workarea/ui/DataPreview.h"
#include "editor/workarea/ui/AlignCommands.h"
#include "editor/workarea/ui/WorkAreaController.h"
#include "editor/workarea/ui/WorkAreaWidgets.h"

namespace kav {

// The order of the steps matters: widgets first, then the work area, then the controllers that
// take it by reference, then the command wiring, which needs the handlers' targets to exist. The
// splash comes last, when the window is fully wired.
TfrmMain::TfrmMain(const TMainOptions& options, QWidget* parent) : QMainWindow(parent) {
  setObjectName("frmMain");
  EnsureResources();
  // The application title; hints appear quickly (see Kavelin.cpp for the delays).
  QApplication::setApplicationDisplayName(QString());
  QApplication::setApplicationName(QStringLiteral("Kavelin"));
  // Files dropped from the desktop.
  setAcceptDrops(true);
  // Creates the widgets and actions. The view structs below copy their pointers, so no controller
  // can be made before this.
  BuildUi(this);
  // Made before the event filter is installed, because eventFilter asks it which keys belong to
  // this window.
  shell_ = std::make_unique<TShellCommands>(this);
  setFocusPolicy(Qt::ClickFocus);
  // A filter on the application object sees the events of all its widgets, dialogs included;
  // IsWindowKey narrows them down.
  qApp->installEventFilter(this);  // the arrow keys and F, whichever control has the focus

  formManagement_ = std::make_unique<TFormManagement>();
  // The work bitmap, the guide lines and the trimming box.
  workArea_ = std::make_unique<TWorkAreaController>(
      this, TWorkAreaView{pnlMain, pboxMain, shpHoGuide, shpVerGuide, timDrag, WM7, WMRedo, sbarMain}, project_);
  // The paint hook set here also uses align_, which is made just below; nothing is painted before
  // the window is shown, so the gap does no harm.
  WireWorkArea();
  align_ = std::make_unique<TAlignCommands>(
      this, TAlignView{WMAutoAlign, WMFitBox, WMSeam, WMDifference, WMFlip, WMReference, WMNeighbours}, project_,
      *workArea_);
  preview_ = std::make_unique<TDataPreview>(
      this, TPreviewView{flmLayer, pboxMain, btnAllVisible, btnAllUnVisible, btnSave, cmbFrameRate}, project_, *workArea_);
  // preview_ takes the work area by reference, so the work area cannot be given the preview when
  // it is made. It asks back through this callback, which looks up preview_ at the time of the
  // call.
  workArea_->EditingAllowedQuery = [this] { return preview_->IsEditingAllowed(); };
  exports_ = std::make_unique<TExportCommands>(this, project_, options.embeddedBrowser,
                                               options.programFolder);
  // The signal is passed on before CloseIfAsked, so listeners hear the result while the window is
  // still open.
  connect(exports_.get(), &TExportCommands::exportDone, this, [this](bool written) {
    emit exportDone(written);
    CloseIfAsked();
  });
  // The item collection renders into the work bitmap and tells the list and the window of every change.
  items_ = std::make_unique<TItemCommands>(
      this, TItemView{flmLayer, tBarNoudo, LM6, LM7, LM8, btnAllVisible, btnAllUnVisible}, project_);
  connect(items_.get(), &TItemCommands::importDone, this, &TfrmMain::ItemImportDone);
  flmLayer->SetCollection(&project_.Layers());
  // The list's own add, delete and move requests go through the same handlers as the menu and tool
  // buttons, so both ways stay alike.
  flmLayer->OnAdd = [this] { btnLayerNewClick(); };
  flmLayer->OnDelete = [this] { btnLayerTrashClick(); };
  flmLayer->OnUp = [this] { btnLayerUpClick(); };
  flmLayer->OnDown = [this] { btnLayerDownClick(); };
  // Subscribed before the mono mode, work scale and active index are set below, so that the
  // changes these report already reach the work area.
  layerChanges_ = project_.Layers().SubscribeChanges("main window", [this](TLayerManagement&) { LayerChanged(); });
  project_.Layers().SetMonoMode(0);
  project_.Layers().SetWorkScale(0.4);
  flmLayer->SetAutoRefresh(true);
  project_.Layers().SetActiveIndex(0);
  // The project commands.
  projects_ = std::make_unique<TProjectCommands>(this, project_, *flmLayer);
  connect(projects_.get(), &TProjectCommands::loadStarted, this, &TfrmMain::projectLoadRequested);
  connect(projects_.get(), &TProjectCommands::loadDone, this, &TfrmMain::ProjectLoadDone);
  // Photo files that the project commands receive are imported by items_. The callback uses items_
  // without a check, which is why the destructor resets projects_ first.
  projects_->OnImportPhotos = [this](const QStringList& files) { items_->ImportSorted(files); };
  projects_->SetCaption(QString());
  // The settings store, bound to the window and the template dialog.
  systemStatus_ = std::make_unique<TSystemStatus>();
  systemStatus_->BindMainWindow(this);
  // The dialog belongs to exports_, and systemStatus_ keeps a bare pointer to it. Hence
  // systemStatus_ is made after exports_ and goes before it.
  systemStatus_->BindTemplateDialog(&exports_->TemplateDialog());
  // The density is a fraction and the bar shows percent: 0.5 puts it at 50. Set before
  // WireCommands connects valueChanged, so this first value does not run tBarNoudoChange.
  tBarNoudo->setValue(RoundHalfEven(project_.Layers().GetMonoDensity() * 100));
  // Exactly one argument is taken as a project to open; with none or several the editor starts
  // without one. The path is only stored here and used when FormActivate runs.
  if (options.arguments.size() == 1) projects_->StartupProjectPath = options.arguments.first();
  WireCommands();
  // Commands by project state; a new project has nothing to save.
  formManagement_->Bind(this, &project_);
  QList<QWidget*> widgets;
  QList<QAction*> actions;
  // The same table feeds two owners: rows with NeedsItems go to formManagement_, rows with
  // LockedInPreview to preview_. A row carrying both flags appears in both lists.
  ControlsWith(NeedsItems, widgets, actions);
  formManagement_->SetGoverned(widgets, actions);
  widgets.clear();
  actions.clear();
  ControlsWith(LockedInPreview, widgets, actions);
  preview_->SetLockedControls(widgets, actions);
  formManagement_->OnLeaveMono = [this] { btnLayerMonoClick(); };
  formManagement_->OnOverlays = [this](bool box, bool guides) { workArea_->ShowOverlays(box, guides); };
  // Called after the governed controls are handed over, so that the enabled states fit the project
  // from the start.
  formManagement_->UpdateControls();
  if (options.showSplash) shell_->ShowSplash();
}

// The subscription is reset last, so a change reported during the teardown can still arrive in
// LayerChanged. By then align_ is null, while workArea_ lives on as a member until this body has
// ended.
TfrmMain::~TfrmMain() {
  // Workers end before what they work on goes; then the list lets go of the collection.
  systemStatus_.reset();
  exports_.reset();
  align_.reset();
  preview_.reset();
  projects_.reset();
  items_.reset();
  flmLayer->SetCollection(nullptr);
  layerChanges_.Reset();
}

const TWorkAreaModel& TfrmMain::WorkArea() const { return workArea_->Model(); }

// Built afresh on each call from the widget pointers, so it may be called only after BuildUi. To
// add a command, add one row: it is then both wired and enabled by its flags. btnPreview carries N
// but not L, which keeps it out of the locked controls, so the playing preview can be stopped with
// it.
std::vector<TfrmMain::TCommandRoute> TfrmMain::CommandTable() {
  constexpr unsigned N = NeedsItems, L = LockedInPreview;
  return {
      {FM1, btnNewProject, nullptr, &TfrmMain::btnNewProjectClick, N | L},
      {FM2, btnProjectOpen, nullptr, &TfrmMain::btnProjectOpenClick, L},
      {FM3, btnSave, nullptr, &TfrmMain::btnSaveClick},
      {FM4, btnSaveAs, nullptr, &TfrmMain::btnSaveAsClick, N | L},
      {FM5, btnFlashExport, nullptr, &TfrmMain::btnFlashExportClick, N | L},
      {FM9, btnMFlashExport, nullptr, &TfrmMain::btnMFlashExportClick, N | L},
      {FMMobilePreview, nullptr, nullptr, &TfrmMain::FMMobilePreviewClick, L},
      {OM1, btnHTMLPreview, nullptr, &TfrmMain::btnHTMLPreviewClick, N | L},
      {FM7, btnDesignExport, nullptr, &TfrmMain::btnDesignExportClick, N | L},
      {FMVideo, nullptr, nullptr, &TfrmMain::FMVideoClick, N | L},
      {FM6, nullptr, nullptr, &TfrmMain::FM6Click},
      {LM1, btnLayerNew, nullptr, &TfrmMain::btnLayerNewClick, L},
      {LM2, btnLayerTrash, nullptr, &TfrmMain::btnLayerTrashClick, N | L},
      {LM10, btnLayerTrashAll, nullptr, &TfrmMain::btnLayerTrashAllClick, N | L},
      {LM3_1, btnLayerUp, nullptr, &TfrmMain::btnLayerUpClick, N | L},
      {LM3_2, btnLayerDown, nullptr, &TfrmMain::btnLayerDownClick, N | L},
      {LM9, btnLayerReverse, nullptr, &TfrmMain::btnLayerReverseClick, N | L},
      {LMRows, nullptr, nullptr, &TfrmMain::LMRowsClick, N | L},
      {LMRowFolders, nullptr, nullptr, &TfrmMain::LMRowFoldersClick, L},
      {LMRowPrev, nullptr, nullptr, &TfrmMain::LMRowPrevClick, N | L},
      {LMRowNext, nullptr, nullptr, &TfrmMain::LMRowNextClick, N | L},
      {LM4, btnLayerRotate1, nullptr, &TfrmMain::btnLayerRotate1Click, N | L},
      {LM5, btnLayerRotate2, nullptr, &TfrmMain::btnLayerRotate2Click, N | L},
      {LM6, btnLayerMono, nullptr, &TfrmMain::btnLayerMonoClick, N | L},
      {LM7, btnAllVisible, nullptr, &TfrmMain::btnAllVisibleClick},
      {LM8, btnAllUnVisible, nullptr, &TfrmMain::btnAllUnVisibleClick},
      {WM7, nullptr, nullptr, &TfrmMain::WM7Click},
      {WMRedo, nullptr, nullptr, &TfrmMain::WMRedoClick},
      {WM1, btnImageLock, pMenuWork2, &TfrmMain::btnImageLockClick, N | L},
      {WM2, btnTrimShow, pMenuWork3, &TfrmMain::btnTrimShowClick, N | L},
      {WM3, btnTrimLock, pMenuWork4, &TfrmMain::btnTrimLockClick, N | L},
      {WM4, btnGuideShow, pMenuWork5, &TfrmMain::btnGuideShowClick, N | L},
      {WM5, btnGuideLock, pMenuWork6, &TfrmMain::btnGuideLockClick, N | L},
      {WM6, nullptr, nullptr, &TfrmMain::WM6Click},
      {WMAutoAlign, btnAutoAlign, nullptr, &TfrmMain::btnAutoAlignClick, N | L},
      {WMFitBox, nullptr, nullptr, &TfrmMain::WMFitBoxClick, N | L},
      {WMHotspots, nullptr, nullptr, &TfrmMain::WMHotspotsClick, N | L},
      {WMBackdrop, nullptr, nullptr, &TfrmMain::WMBackdropClick, N | L},
      {WMBackdropView, nullptr, nullptr, &TfrmMain::WMBackdropViewClick, N | L},
      {WMMaskCheck, nullptr, nullptr, &TfrmMain::WMMaskCheckClick, N | L},
      {WMMaskEdge, nullptr, nullptr, &TfrmMain::WMMaskEdgeClick, N | L},
      {WMReference, nullptr, nullptr, &TfrmMain::WMReferenceClick, N | L},
      {WMDifference, nullptr, nullptr, &TfrmMain::WMDifferenceClick, N | L},
      {WMFlip, nullptr, nullptr, &TfrmMain::WMFlipClick, N | L},
      {WMSeam, nullptr, nullptr, &TfrmMain::WMSeamClick, N | L},
      {WMNeighbours, nullptr, nullptr, &TfrmMain::WMNeighboursClick, N | L},
      {OM2, btnPreview, pMenuWork1, &TfrmMain::btnPreviewClick, N},
      {OM8, nullptr, nullptr, &TfrmMain::OM8Click, L},
      {OM7, nullptr, nullptr, &TfrmMain::OM7Click},
      {OM5, nullptr, nullptr, &TfrmMain::OM5Click},
      {OM4, nullptr, nullptr, &TfrmMain::OM4Click},
      {OM3, nullptr, nullptr, &TfrmMain::OM3Click},
      // Menus and controls that follow the same rules.
      {F1->menuAction(), nullptr, nullptr, nullptr, L},
      {L1->menuAction(), nullptr, nullptr, nullptr, L},
      {LM3->menuAction(), nullptr, nullptr, nullptr, N},
      {W1->menuAction(), nullptr, nullptr, nullptr, N | L},
      {H1->menuAction(), nullptr, nullptr, nullptr, L},
      {nullptr, nullptr, nullptr, nullptr, N, cmbFrameRate},
      {nullptr, nullptr, nullptr, nullptr, L, tBarNoudo},
  };
}

// Appends to both lists without clearing them, so a caller that reuses them must clear them in
// between, as the constructor does. With flags N | L, which is 3, a row matches flag 1 as well as
// flag 2.
void TfrmMain::ControlsWith(unsigned flag, QList<QWidget*>& widgets, QList<QAction*>& actions) {
  for (const TCommandRoute& route : CommandTable()) {
    if (!(route.flags & flag)) continue;
    // The cast gives both entries one type, without which the braced list would not compile.
    for (QWidget* w : {static_cast<QWidget*>(route.button), route.control})
      if (w) widgets << w;
    for (QAction* a : {route.menu, route.popup})
      if (a) actions << a;
  }
}

// Must run once only, since a second run would connect the handlers twice. Buttons are connected
// by clicked, not toggled: setChecked from code then changes a button without running its command.
void TfrmMain::WireCommands() {
  for (const TCommandRoute& route : CommandTable()) {
    // Copied out of the row because the lambdas outlive the table, which is a temporary of this
    // loop.
    const auto handler = route.handler;
    if (!handler) continue;
    QAbstractButton* button = route.button;
    if (button) connect(button, &QAbstractButton::clicked, this, [this, handler] { (this->*handler)(); });
    for (QAction* item : {route.menu, route.popup}) {
      if (!item) continue;
      // Qt flips a checkable button itself before clicked, but a menu item leaves the button as it
      // was, so the item has to flip it. Items without a button, such as WMSeam, run the handler
      // directly, and it reads the item's own check mark.
      if (button && button->isCheckable())
        connect(item, &QAction::triggered, this, [this, button, handler] { ToggleAndRun(button, handler); });
      else
        connect(item, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    }
  }
  // Unlike clicked, valueChanged and currentIndexChanged also fire when code changes the value, so
  // setting the density bar or the frame rate from code runs these handlers.
  connect(tBarNoudo, &QSlider::valueChanged, this, &TfrmMain::tBarNoudoChange);
  connect(timDrag, &QTimer::timeout, this, &TfrmMain::timDragTimer);
  connect(cmbFrameRate, &QComboBox::currentIndexChanged, this, &TfrmMain::cmbFrameRateChange);
}

// pboxMain does the painting while pboxDrag receives the mouse for moving the photo. The two guide
// shapes share the Ruler calls and differ just in the direction they pass.
void TfrmMain::WireWorkArea() {
  pboxMain->OnPaint = [this](QPainter& p) { pboxMainPaint(p); };
  pboxDrag->OnMouseDown = [this](QMouseEvent* e) { pboxDragMouseDown(e); };
  pboxDrag->OnMouseMove = [this](QMouseEvent* e) { pboxDragMouseMove(e); };
  pboxDrag->OnMouseUp = [this](QMouseEvent* e) { pboxDragMouseUp(e); };
  shpHoGuide->OnMouseDown = [this](QMouseEvent* e) { shpHoGuideMouseDown(e); };
  shpHoGuide->OnMouseMove = [this](QMouseEvent* e) { shpHoGuideMouseMove(e); };
  shpHoGuide->OnMouseUp = [this](QMouseEvent* e) { shpHoGuideMouseUp(e); };
  shpVerGuide->OnMouseDown = [this](QMouseEvent* e) { shpVerGuideMouseDown(e); };
  shpVerGuide->OnMouseMove = [this](QMouseEvent* e) { shpVerGuideMouseMove(e); };
  shpVerGuide->OnMouseUp = [this](QMouseEvent* e) { shpVerGuideMouseUp(e); };
  pnlMain->OnResized = [this](QSize size) { pnlMainCanResize(size); };
}

void TfrmMain::ToggleAndRun(QAbstractButton* button, void (TfrmMain::*handler)()) {
  // Flipped before the handler runs, because the handler reads isChecked for the new state. With
  // btnTrimShow off, this sets it on and btnTrimShowClick then passes true. setChecked does not
  // emit clicked, so the handler runs once.
  button->setChecked(!button->isChecked());
  (this->*handler)();
}

// The shell.

void TfrmMain::FM6Click() { close(); }

void TfrmMain::OM8Click() { shell_->OpenPixlotte(); }
void TfrmMain::OM5Click() { shell_->OpenHelp(); }
void TfrmMain::OM4Click() { OpenInBrowser(AppLinks().flashPlayerPage); }
void TfrmMain::OM3Click() { shell_->ShowAbout(); }
void TfrmMain::OM7Click() { projects_->OpenSampleProject(); }

// Reached after the first show and again on each activation of the window, so OpenStartupProject
// has to cope with repeated calls.
void TfrmMain::FormActivate() { projects_->OpenStartupProject(); }

// Hides the entries and never shows them again; showEvent runs it once, on the first show.
void TfrmMain::CheckMobileTools() {
  if (MobileToolsPresent()) return;
  mobileButtonAction->setVisible(false);
  spMobile->setVisible(false);
  FM9->setVisible(false);
  FS4->setVisible(false);
}

void TfrmMain::CheckUserDataFolder() { shell_->CheckUserDataFolder(); }
void TfrmMain::ShowFirstRunWelcome() { shell_->ShowFirstRunWelcome(); }

bool TfrmMain::CloseQuery() { return projects_->CloseQuery(); }

// Project commands.

void TfrmMain::btnNewProjectClick() { projects_->NewProject(); }
void TfrmMain::btnProjectOpenClick() { projects_->OpenProject(); }
void TfrmMain::btnSaveClick() { projects_->Save(); }
void TfrmMain::btnSaveAsClick() { projects_->SaveAs(); }
void TfrmMain::FilesDropped(const QStringList& paths) {
  // A drop does not pass through a menu item or button, so LockedInPreview cannot hold it back and
  // the check is made here.
  if (preview_->IsEditingAllowed()) projects_->FilesDropped(paths);  // nothing changes while the preview plays
}

void TfrmMain::ProjectLoadDone() {
  // A project as it was opened: nothing of it to take back.
  project_.ForgetHistory();
  // closeEvent counts on this handler running after a cancelled load too, as the postponed close
  // is started from here.
  emit projectLoadDone();
  CloseIfAsked();
}

// Item commands.

void TfrmMain::btnLayerNewClick() { items_->AddPhotos(); }
void TfrmMain::btnLayerTrashClick() { items_->DeleteActive(); }
void TfrmMain::btnLayerTrashAllClick() { items_->DeleteAll(); }
void TfrmMain::btnLayerUpClick() { items_->MoveActiveUp(); }
void TfrmMain::btnLayerDownClick() { items_->MoveActiveDown(); }
void TfrmMain::btnLayerReverseClick() { items_->Reverse(); }
void TfrmMain::LMRowsClick() { items_->SetRows(); }
void TfrmMain::LMRowFoldersClick() { items_->AddRowFolders(); }
void TfrmMain::LMRowPrevClick() { items_->MoveActiveToRow(-1); }
void TfrmMain::LMRowNextClick() { items_->MoveActiveToRow(1); }
void TfrmMain::btnLayerRotate1Click() { items_->RotateLeft(); }
void TfrmMain::btnLayerRotate2Click() { items_->RotateRight(); }
void TfrmMain::btnLayerMonoClick() { items_->MonoModeChanged(btnLayerMono->isChecked()); }
// WireCommands does not connect this method; it builds the same toggle and call for the menu item.
// The other methods that only call ToggleAndRun are alike, so a change to one path must be made in
// both.
void TfrmMain::LM6Click() { ToggleAndRun(btnLayerMono, &TfrmMain::btnLayerMonoClick); }
void TfrmMain::btnAllVisibleClick() { items_->AllMonoTargets(); }
void TfrmMain::btnAllUnVisibleClick() { items_->NoMonoTargets(); }
void TfrmMain::StartItemImport(const QStringList& files, bool insertAfterActive) {
  items_->StartImport(files, insertAfterActive);
}
void TfrmMain::LayerChanged() {
  workArea_->LayerChanged();
  // Null while the destructor finishes: align_ goes before the items and the subscription do.
  if (align_) align_->LayersChanged();
}

void TfrmMain::ItemImportDone() {
  activateWindow();
  setFocus();
  emit itemImportDone();
  CloseIfAsked();
}

void TfrmMain::CloseIfAsked() {
  // Reading and clearing the flag in one step starts one close per request. The zero timer lets
  // the controller that sent the signal return first. The close passes through closeEvent again,
  // so if another worker is still running it is refused and the flag is set anew.
  if (std::exchange(closeAfterWork_, false)) QTimer::singleShot(0, this, &QWidget::close);
}

// The work area.

void TfrmMain::pboxMainPaint(QPainter& painter) {
  workArea_->Paint(painter);
  // Drawn after the work area so that it lies on top, and given the painted size so that it fits
  // the photo at the current scale.
  align_->PaintCoverage(painter, WorkArea().PaintedWidth(), WorkArea().PaintedHeight());
}
void TfrmMain::pboxDragMouseDown(QMouseEvent* e) { workArea_->DragDown(e); }
void TfrmMain::pboxDragMouseMove(QMouseEvent* e) { workArea_->DragMove(e); }
void TfrmMain::pboxDragMouseUp(QMouseEvent* e) { workArea_->DragUp(e); }
void TfrmMain::timDragTimer() { workArea_->DragTick(); }
void TfrmMain::WM7Click() { workArea_->Undo(); }
void TfrmMain::WMRedoClick() { workArea_->Redo(); }
void TfrmMain::btnImageLockClick() { workArea_->ImageLockChanged(btnImageLock->isChecked()); }
void TfrmMain::WM1Click() { ToggleAndRun(btnImageLock, &TfrmMain::btnImageLockClick); }
void TfrmMain::tBarNoudoChange() { workArea_->DensityChanged(tBarNoudo->value()); }
// The result tells eventFilter whether the key was used; on false the key is offered to align_.
bool TfrmMain::FormKeyDown(int key) { return workArea_->Nudge(key); }
void TfrmMain::FormMouseWheel(bool down) {
  // The wheel anywhere on the window scrolls the item list, unless the density bar has it.
  if (project_.HasItems() && !tBarNoudo->hasFocus()) flmLayer->ScrollStep(down);
}
void TfrmMain::pnlMainCanResize(QSize size) { workArea_->PanelResized(size); }
void TfrmMain::shpHoGuideMouseDown(QMouseEvent* e) { workArea_->RulerDown(e, GuideHorizontal); }
void TfrmMain::shpHoGuideMouseMove(QMouseEvent* e) { workArea_->RulerMove(e, GuideHorizontal); }
void TfrmMain::shpHoGuideMouseUp(QMouseEvent* e) { workArea_->RulerUp(e, GuideHorizontal); }
void TfrmMain::shpVerGuideMouseDown(QMouseEvent* e) { workArea_->RulerDown(e, GuideVertical); }
void TfrmMain::shpVerGuideMouseMove(QMouseEvent* e) { workArea_->RulerMove(e, GuideVertical); }
void TfrmMain::shpVerGuideMouseUp(QMouseEvent* e) { workArea_->RulerUp(e, GuideVertical); }
void TfrmMain::btnGuideShowClick() { workArea_->GuideShowChanged(btnGuideShow->isChecked()); }
void TfrmMain::WM4Click() { ToggleAndRun(btnGuideShow, &TfrmMain::btnGuideShowClick); }
void TfrmMain::btnGuideLockClick() { workArea_->GuideLockChanged(btnGuideLock->isChecked()); }
void TfrmMain::WM5Click() { ToggleAndRun(btnGuideLock, &TfrmMain::btnGuideLockClick); }
void TfrmMain::WM6Click() { workArea_->DeleteAllGuides(); }
void TfrmMain::btnAutoAlignClick() { align_->AutoAlign(); }
void TfrmMain::WMFitBoxClick() { align_->FitBoxToCoverage(); }
void TfrmMain::WMHotspotsClick() { workArea_->EditHotspots(); }
void TfrmMain::WMBackdropClick() { workArea_->EditBackdrop(); }
void TfrmMain::WMBackdropViewClick() { workArea_->ShowBackdrop(WMBackdropView->isChecked()); }
void TfrmMain::WMMaskEdgeClick() {
  // The edge is drawn on the frame as it will come out: the view comes on with it.
  workArea_->ShowMaskEdge(WMMaskEdge->isChecked());
  // Switching the edge off leaves the backdrop view as it is. setChecked does not emit triggered,
  // so ShowBackdrop has to be called by hand or the check mark and the picture would disagree.
  if (WMMaskEdge->isChecked() && !WMBackdropView->isChecked()) {
    WMBackdropView->setChecked(true);
    workArea_->ShowBackdrop(true);
  }
}
void TfrmMain::WMMaskCheckClick() {
  // The photo picked is shown as its frame will come out.
  const int chosen = workArea_->CheckMasks();
  // A negative result means no photo was picked, and the active photo and view stay as they are.
  // Index 0 is the first photo and counts as a choice.
  if (chosen < 0) return;
  Project().Layers().SetActiveIndex(chosen);
  WMBackdropView->setChecked(true);
  workArea_->ShowBackdrop(true);
}
void TfrmMain::WMSeamClick() { align_->SeamChanged(WMSeam->isChecked()); }
void TfrmMain::WMDifferenceClick() { align_->DifferenceChanged(WMDifference->isChecked()); }
void TfrmMain::WMFlipClick() { align_->FlipChanged(WMFlip->isChecked()); }
void TfrmMain::WMReferenceClick() { align_->SetReference(); }
void TfrmMain::WMNeighboursClick() {
  const bool on = WMNeighbours->isChecked();
  // click, unlike setChecked, emits clicked and so runs btnLayerMonoClick. It does nothing on a
  // disabled button, but both commands carry the same flags. Switching neighbours off again leaves
  // the mono mode on.
  if (on && !btnLayerMono->isChecked()) btnLayerMono->click();  // the overlay must show to be seen
  align_->NeighboursOnly(on);
}
void TfrmMain::btnTrimShowClick() { workArea_->TrimShowChanged(btnTrimShow->isChecked()); }
void TfrmMain::WM2Click() { ToggleAndRun(btnTrimShow, &TfrmMain::btnTrimShowClick); }
void TfrmMain::btnTrimLockClick() { workArea_->TrimLockChanged(btnTrimLock->isChecked()); }
void TfrmMain::WM3Click() { ToggleAndRun(btnTrimLock, &TfrmMain::btnTrimLockClick); }
void TfrmMain::GuideChanged() { workArea_->GuideChanged(); }
void TfrmMain::BandChanged() { workArea_->BandChanged(); }

// The simple preview.

void TfrmMain::btnPreviewClick() { preview_->PlayChanged(btnPreview->isChecked()); }
void TfrmMain::OM2Click() { ToggleAndRun(btnPreview, &TfrmMain::btnPreviewClick); }
void TfrmMain::pMenuWork1Click() { OM2Click(); }
void TfrmMain::cmbFrameRateChange() { preview_->RateChanged(); }

// The exports.

void TfrmMain::btnFlashExportClick() { exports_->ExportPcCommand(); }
void TfrmMain::FM5Click() { btnFlashExportClick(); }
void TfrmMain::btnMFlashExportClick() { exports_->ExportMobileCommand(); }
void TfrmMain::FM9Click() { btnMFlashExportClick(); }
void TfrmMain::FMMobilePreviewClick() { exports_->MobilePreviewCommand(); }
// The rate is parsed from the visible text, so the list entries must be bare numbers: "30" gives
// 30, while "30 fps" would give 0.
void TfrmMain::FMVideoClick() { exports_->ExportVideoCommand(cmbFrameRate->currentText().toInt()); }
void TfrmMain::btnHTMLPreviewClick() { exports_->HtmlPreviewCommand(); }
void TfrmMain::OM1Click() { btnHTMLPreviewClick(); }
void TfrmMain::btnDesignExportClick() { exports_->DesignExportCommand(); }
void TfrmMain::FM7Click() { btnDesignExportClick(); }
bool TfrmMain::ExportPcDataFile(const QString& path) { return exports_->ExportPcDataFile(path); }

// Window events.

void TfrmMain::closeEvent(QCloseEvent* event) {
  // Every close request stores the window's place, also one that is refused.
  std::string ignored;
  // A failed write is not reported, so it cannot hold up the closing.
  systemStatus_->SaveSettings(ignored);
  // A worker fills this window's project: stop it first, close when it has ended.
  if (items_->ImportRunning() || projects_->LoadRunning() || exports_->ExportRunning()) {
    // All three are cancelled even if one alone is running. The window stays open and usable until
    // ItemImportDone, ProjectLoadDone or exportDone calls CloseIfAsked, which asks for the close
    // again.
    items_->CancelImport();
    projects_->CancelLoad();
    exports_->CancelExport();
    closeAfterWork_ = true;
    event->ignore();
    return;
  }
  // Reached when no worker is running, so the question about the project is put once its contents
  // have settled. A refusal keeps the window open, and no postponed close is left over.
  if (CloseQuery())
    event->accept();
  else
    event->ignore();
}

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Qt also sends show events later, for instance when a minimised window is restored. Without
  // this guard the stored place would be applied again over the user's own.
  if (shownOnce_) return;
  shownOnce_ = true;
  systemStatus_->LoadSettings();
  CheckMobileTools();
  // After the window is on screen, so that the questions have an owner to sit over.
  QTimer::singleShot(0, this, [this] {
    CheckUserDataFolder();
    ShowFirstRunWelcome();
    // A desktop that does not activate new windows would otherwise never open
    // the project the editor was started with.
    FormActivate();
  });
}

void TfrmMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // ActivationChange is sent on losing the activation as well as on gaining it; isActiveWindow
  // picks out the gain.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* event) {
  // Accepts anything with URLs, web addresses too. The sorting out comes at the drop, where
  // DroppedLocalFiles keeps the local files.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent* event) {
  event->acceptProposedAction();
  FilesDropped(DroppedLocalFiles(event->mimeData()));
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  // The arrows and F work on the active photo from any control of this window
  // (a list row, a tool button), before the control takes them; only a text field keeps its keys.
  if (shell_ && shell_->IsWindowKey(watched, event)) {
    // The cast relies on IsWindowKey being true for key presses and releases alone; whatever is
    // not a press is handled as a release below.
    auto* key = static_cast<QKeyEvent*>(event);
    // The nudge comes first, and align_ sees a press only if the nudge did not use it. A used key
    // returns true, which keeps it from the focused control; others go on as usual.
    if (event->type() == QEvent::KeyPress ? FormKeyDown(key->key()) || align_->KeyDown(key->key(), key->isAutoRepeat())
                                          : align_->KeyUp(key->key(), key->isAutoRepeat()))
      return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::wheelEvent(QWheelEvent* event) {
  const int dy = event->angleDelta().y();
  // A negative delta means the wheel was turned towards the user: -120, one notch of a common
  // mouse, scrolls down. Purely sideways movement has a dy of 0 and is left out, since it would
  // otherwise count as up.
  if (dy != 0) FormMouseWheel(dy < 0);
  event->ignore();
}

}  // namespace kav
