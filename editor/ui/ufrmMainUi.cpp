/*
 * Builds the main window's menus, tool bar, layer panel, work area, toggle row, status bar and
 * drag timer, and stores a pointer to each in the TfrmMainUi members. BuildUi drives the Create
 * methods in a fixed order, because the layouts and the final size calculation read pointers that
 * the earlier steps set. Small helpers make the actions and buttons and give each an objectName.
 * No signal is connected here, so starting states such as checked, disabled or hidden are plain
 * settings that trigger nothing.
 */
#include "editor/ui/ufrmMainUi.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "editor/MenuCommands.h"
#include "editor/items/ui/uflmLayerList.h"
#include "editor/workarea/ui/WorkAreaWidgets.h"

namespace kav {

namespace {

// Shared by both ruler strips and the corner square where they meet, so the three look like one
// piece.
const QColor RulerColour(0xC9, 0xDE, 0xF5);
const QColor BorderGrey(0x80, 0x80, 0x80);

// A menu command, its caption and shortcuts from the one menu table.
QAction* MenuItem(QMenu* menu, const char* name) {
  const TMenuCommand* command = FindMenuCommand(name);
  // A name that is not in the table ends the program while the window is being built, so the
  // dereferences below never see null. An action added in CreateMenus therefore needs its table
  // entry first.
  if (!command) qFatal("no menu command %s in the menu table", name);
  // The length is passed along with the pointer because the caption text need not end in a zero
  // byte.
  auto* action = menu->addAction(QString::fromUtf8(command->caption.data(), static_cast<qsizetype>(command->caption.size())));
  action->setObjectName(name);
  // Qt treats the first key in the list as the primary one and shows it beside the caption, so the
  // table's order matters. PortableText reads the same text, such as Ctrl+S, whatever the user's
  // language. An empty list leaves the action without a shortcut.
  QList<QKeySequence> keys;
  for (std::string_view s : command->shortcuts)
    keys << QKeySequence(QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())), QKeySequence::PortableText);
  action->setShortcuts(keys);
  return action;
}

// An item of the work area's pop-up menu (its commands are the menus' own, listed there).
QAction* PopupItem(QMenu* menu, const char* name, const QString& caption) {
  // Unlike MenuItem, this looks nothing up and sets no shortcut, so the caption is whatever the
  // caller passes.
  auto* action = menu->addAction(caption);
  action->setObjectName(name);
  return action;
}

// The icon argument is the bare file name inside the resources: "save" becomes ":/icons/save.svg".
// The parent owns the button, but the button is not placed until the caller adds it to a tool bar
// or layout.
QToolButton* ToolButton(const char* name, const QString& hint, const char* icon, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setToolTip(hint);
  button->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(icon)));
  button->setIconSize(QSize(22, 22));
  button->setAutoRaise(true);
  return button;
}

}  // namespace

// The pointer members have no initial values, so each Create call must stay ahead of the first
// line that reads what it makes: CreateLayerPanel before pnlLayer is added, CreateToolBar before
// tbarMain is asked for its size.
void TfrmMainUi::BuildUi(QMainWindow* window) {
  CreateMenus(window);
  CreateToolBar(window);
  auto* central = new QWidget(window);
  central->setObjectName("pnlClient");
  auto* row = new QHBoxLayout(central);
  row->setContentsMargins(4, 2, 2, 0);
  row->setSpacing(4);
  CreateLayerPanel(window);
  // The panel was created as a child of the window; adding it to this layout makes it a child of
  // the central widget.
  row->addWidget(pnlLayer);
  // This layout has no parent yet. Its widgets, and those of the toggle row inside it, move under
  // the central widget when it joins the outer row below.
  auto* right = new QVBoxLayout();
  right->setSpacing(2);
  CreateWorkArea(window);
  // The stretch of 1 gives spare height to the work area, while the toggle row keeps its own.
  right->addWidget(pnlMain, 1);
  CreateToggleButtons(window);
  auto* toggles = new QHBoxLayout();
  toggles->setSpacing(2);
  for (QToolButton* b : {btnImageLock, btnTrimShow, btnTrimLock, btnGuideShow, btnGuideLock}) toggles->addWidget(b);
  // Takes up the spare width, so the buttons stay together at the left.
  toggles->addStretch();
  right->addLayout(toggles);
  row->addLayout(right, 1);
  window->setCentralWidget(central);
  sbarMain = new QStatusBar(window);
  sbarMain->setObjectName("sbarMain");
  window->setStatusBar(sbarMain);

  timDrag = new QTimer(window);
  timDrag->setObjectName("timDrag");
  // Forty milliseconds is 25 ticks a second once running; the timer is not started here.
  timDrag->setInterval(40);

  window->setMinimumSize(650, 490);
  // The height is 436 plus what the three bars ask for, so it follows the platform's font and
  // style. With bars of 70 in total it is 506; below 54 in total, the minimum of 490 set above
  // wins. The width of 642 + 8 equals the minimum of 650.
  window->resize(642 + 8, 436 + window->menuBar()->sizeHint().height() + tbarMain->sizeHint().height() +
                              sbarMain->sizeHint().height());
}

// Items appear in the order they are added, so moving a line moves the entry on screen. The string
// given to MenuItem is both the key into the menu table and the objectName, and must match in both
// uses.
void TfrmMainUi::CreateMenus(QMainWindow* window) {
  QMenuBar* bar = window->menuBar();
  bar->setObjectName("mnuMain");
  F1 = bar->addMenu(QStringLiteral("ファイル(&F)"));
  F1->setObjectName("F1");
  FM1 = MenuItem(F1, "FM1");
  FM2 = MenuItem(F1, "FM2");
  F1->addSeparator();
  FM3 = MenuItem(F1, "FM3");
  FM4 = MenuItem(F1, "FM4");
  F1->addSeparator();
  FM5 = MenuItem(F1, "FM5");
  FM7 = MenuItem(F1, "FM7");
  FMVideo = MenuItem(F1, "FMVideo");
  // The one separator in this menu that is kept and named, so that other code can reach it.
  FS4 = F1->addSeparator();
  FS4->setObjectName("FS4");
  FM9 = MenuItem(F1, "FM9");
  FMMobilePreview = MenuItem(F1, "FMMobilePreview");
  F1->addSeparator();
  FM6 = MenuItem(F1, "FM6");

  L1 = bar->addMenu(QStringLiteral("アイテム(&L)"));
  L1->setObjectName("L1");
  LM1 = MenuItem(L1, "LM1");
  LMRowFolders = MenuItem(L1, "LMRowFolders");
  LM2 = MenuItem(L1, "LM2");
  LM10 = MenuItem(L1, "LM10");
  L1->addSeparator();
  LM3 = L1->addMenu(QString::fromUtf8(CurrentItemSubmenu.data(), static_cast<qsizetype>(CurrentItemSubmenu.size())));
  LM3->setObjectName("LM3");
  // A submenu shows in its parent through a separate action object, which needs the name as well.
  // The loop at the end of this method names only the five top menus, so LM3 is handled here. Menu
  // and action then share a name, and a lookup by name must also give the type.
  LM3->menuAction()->setObjectName("LM3");
  LM3_1 = MenuItem(LM3, "LM3_1");
  LM3_2 = MenuItem(LM3, "LM3_2");
  LMRowPrev = MenuItem(LM3, "LMRowPrev");
  LMRowNext = MenuItem(LM3, "LMRowNext");
  LM9 = MenuItem(L1, "LM9");
  LMRows = MenuItem(L1, "LMRows");
  L1->addSeparator();
  LM4 = MenuItem(L1, "LM4");
  LM5 = MenuItem(L1, "LM5");
  L1->addSeparator();
  LM6 = MenuItem(L1, "LM6");
  LM6->setCheckable(true);
  LM7 = MenuItem(L1, "LM7");
  LM8 = MenuItem(L1, "LM8");
  // Both start disabled, which also silences their shortcuts, until other code enables them.
  LM7->setEnabled(false);
  LM8->setEnabled(false);

  W1 = bar->addMenu(QStringLiteral("ワークエリア(&W)"));
  W1->setObjectName("W1");
  WM7 = MenuItem(W1, "WM7");
  WM7->setEnabled(false);
  // Steps taken back come again, under both shortcuts desktops use for it.
  WMRedo = MenuItem(W1, "WMRedo");
  WMRedo->setEnabled(false);
  W1->addSeparator();
  WM1 = MenuItem(W1, "WM1");
  W1->addSeparator();
  WM2 = MenuItem(W1, "WM2");
  WM3 = MenuItem(W1, "WM3");
  W1->addSeparator();
  WM4 = MenuItem(W1, "WM4");
  WM5 = MenuItem(W1, "WM5");
  W1->addSeparator();
  WM6 = MenuItem(W1, "WM6");
  W1->addSeparator();
  WMAutoAlign = MenuItem(W1, "WMAutoAlign");
  WMFitBox = MenuItem(W1, "WMFitBox");
  WMHotspots = MenuItem(W1, "WMHotspots");
  WMBackdrop = MenuItem(W1, "WMBackdrop");
  WMBackdropView = MenuItem(W1, "WMBackdropView");
  WMBackdropView->setCheckable(true);
  WMMaskEdge = MenuItem(W1, "WMMaskEdge");
  WMMaskEdge->setCheckable(true);
  WMMaskCheck = MenuItem(W1, "WMMaskCheck");
  W1->addSeparator();
  WMReference = MenuItem(W1, "WMReference");
  WMDifference = MenuItem(W1, "WMDifference");
  WMFlip = MenuItem(W1, "WMFlip");
  WMSeam = MenuItem(W1, "WMSeam");
  WMNeighbours = MenuItem(W1, "WMNeighbours");
  // The four are in no action group, so several can be checked at the same time.
  for (QAction* a : {WMDifference, WMFlip, WMSeam, WMNeighbours}) a->setCheckable(true);

  O1 = bar->addMenu(QStringLiteral("アプリケーション(&O)"));
  O1->setObjectName("O1");
  OM1 = MenuItem(O1, "OM1");
  OM2 = MenuItem(O1, "OM2");
  O1->addSeparator();
  OM8 = MenuItem(O1, "OM8");

  H1 = bar->addMenu(QStringLiteral("ヘルプ(&H)"));
  H1->setObjectName("H1");
  // The prefix does not tell the menu: these OM actions belong to H1, not O1.
  OM7 = MenuItem(H1, "OM7");
  H1->addSeparator();
  OM5 = MenuItem(H1, "OM5");
  OM4 = MenuItem(H1, "OM4");
  H1->addSeparator();
  OM3 = MenuItem(H1, "OM3");

  for (QMenu* m : {F1, L1, W1, O1, H1}) m->menuAction()->setObjectName(m->objectName());
}

void TfrmMainUi::CreateToolBar(QMainWindow* window) {
  tbarMain = window->addToolBar(QStringLiteral("tbarMain"));
  tbarMain->setObjectName("tbarMain");
  tbarMain->setMovable(false);
  tbarMain->setFloatable(false);
  // Creating a button does not place it. The order on the bar comes from the addWidget calls,
  // which differs from the creation order further down.
  btnNewProject = ToolButton("btnNewProject", QStringLiteral("プロジェクトを新規に作成します"), "new_project", tbarMain);
  btnProjectOpen = ToolButton("btnProjectOpen", QStringLiteral("プロジェクトファイルを開きます"), "open_project", tbarMain);
  btnSave = ToolButton("btnSave", QStringLiteral("現在のプロジェクトを上書き保存します"), "save", tbarMain);
  btnSaveAs = ToolButton("btnSaveAs", QStringLiteral("現在のプロジェクトを名前を付けて保存します"), "save_as", tbarMain);
  btnFlashExport = ToolButton("btnFlashExport", QStringLiteral("PC用データファイルを書き出します"), "export_pc", tbarMain);
  btnDesignExport =
      ToolButton("btnDesignExport", QStringLiteral("PC用テンプレートデザインデータを書き出します"), "export_design", tbarMain);
  btnMFlashExport = ToolButton("btnMFlashExport", QStringLiteral("携帯用データファイルを書き出します"), "export_mobile", tbarMain);
  for (QToolButton* b : {btnNewProject, btnProjectOpen, btnSave, btnSaveAs}) tbarMain->addWidget(b);
  tbarMain->addSeparator();
  tbarMain->addWidget(btnFlashExport);
  tbarMain->addWidget(btnDesignExport);
  // The separator's action is kept along with the button's, so the two can be hidden together;
  // hiding the button alone would leave a dividing line with nothing after it.
  spMobile = tbarMain->addSeparator();
  spMobile->setObjectName("spMobile");
  mobileButtonAction = tbarMain->addWidget(btnMFlashExport);

  auto* spacer = new QWidget(tbarMain);
  // The empty widget grows to fill the free width and pushes everything added after it to the
  // right end of the bar.
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  tbarMain->addWidget(spacer);
  btnHTMLPreview = ToolButton("btnHTMLPreview", QStringLiteral("HTMLプレビューを実行します"), "html_preview", tbarMain);
  btnPreview = ToolButton("btnPreview", QStringLiteral("簡易プレビューを実行します"), "preview", tbarMain);
  btnPreview->setCheckable(true);
  btnAutoAlign = ToolButton("btnAutoAlign", QStringLiteral("写真の位置を自動で合わせます"), "auto_align", tbarMain);
  tbarMain->addWidget(btnAutoAlign);
  tbarMain->addWidget(btnHTMLPreview);
  tbarMain->addWidget(btnPreview);
  cmbFrameRate = new QComboBox(tbarMain);
  cmbFrameRate->setObjectName("cmbFrameRate");
  cmbFrameRate->setToolTip(QStringLiteral("簡易プレビュー時の速度を設定します"));
  // Click focus keeps the box out of the Tab order.
  cmbFrameRate->setFocusPolicy(Qt::ClickFocus);
  // Eleven rates are added below, so the whole list opens without scrolling.
  cmbFrameRate->setMaxVisibleItems(12);
  cmbFrameRate->setMinimumWidth(48);
  for (int fps : {1, 3, 5, 8, 10, 12, 15, 18, 20, 24, 30}) cmbFrameRate->addItem(QString::number(fps));
  // The index counts from zero, so 3 selects "8". A rate inserted before it would shift the
  // default. The items carry only their text, so the rate has to be read from that.
  cmbFrameRate->setCurrentIndex(3);
  tbarMain->addWidget(cmbFrameRate);
}

void TfrmMainUi::CreateLayerPanel(QWidget* parent) {
  pnlLayer = new QWidget(parent);
  pnlLayer->setObjectName("pnlLayer");
  // With the width fixed, widening the window gives all the extra room to the work area.
  pnlLayer->setFixedWidth(198);
  auto* column = new QVBoxLayout(pnlLayer);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  tbarLayer1 = new QToolBar(pnlLayer);
  tbarLayer1->setObjectName("tbarLayer1");
  tbarLayer2 = new QToolBar(pnlLayer);
  tbarLayer2->setObjectName("tbarLayer2");
  btnLayerNew = ToolButton("btnLayerNew", QStringLiteral("現在のプロジェクトにアイテムを追加します"), "layer_new", tbarLayer1);
  btnLayerTrash = ToolButton("btnLayerTrash", QStringLiteral("選択されたアイテムを削除します"), "layer_trash", tbarLayer1);
  btnLayerTrashAll =
      ToolButton("btnLayerTrashAll", QStringLiteral("現在のプロジェクトアイテムを全て削除します"), "layer_trash_all", tbarLayer1);
  for (QToolButton* b : {btnLayerNew, btnLayerTrash, btnLayerTrashAll}) tbarLayer1->addWidget(b);
  btnLayerUp = ToolButton("btnLayerUp", QStringLiteral("選択されたアイテムの位置を一つ上に移動します"), "layer_up", tbarLayer2);
  btnLayerDown =
      ToolButton("btnLayerDown", QStringLiteral("選択されたアイテムの位置を一つ下に移動します"), "layer_down", tbarLayer2);
  btnLayerReverse = ToolButton("btnLayerReverse", QStringLiteral("アイテムの順番を逆転させます"), "layer_reverse", tbarLayer2);
  btnLayerRotate1 =
      ToolButton("btnLayerRotate1", QStringLiteral("全てのアイテムを反時計回りに90°回転します"), "rotate_left", tbarLayer2);
  btnLayerRotate2 =
      ToolButton("btnLayerRotate2", QStringLiteral("全てのアイテムを時計回りに90°回転します"), "rotate_right", tbarLayer2);
  for (QToolButton* b : {btnLayerUp, btnLayerDown, btnLayerReverse, btnLayerRotate1, btnLayerRotate2})
    tbarLayer2->addWidget(b);
  column->addWidget(tbarLayer1);
  column->addWidget(tbarLayer2);

  // The list's place stays reserved while the list itself is hidden.
  auto* listHolder = new QWidget(pnlLayer);
  listHolder->setObjectName("pnlLayerList");
  auto* listColumn = new QVBoxLayout(listHolder);
  listColumn->setContentsMargins(0, 0, 0, 0);
  flmLayer = new TflmLayerList(listHolder);
  listColumn->addWidget(flmLayer);
  // The holder takes the stretch instead of the list, since a layout closes up the place of a
  // hidden widget and the rows below would shift.
  column->addWidget(listHolder, 1);

  btnLayerMono =
      ToolButton("btnLayerMono", QStringLiteral("メイン画面のモノクロ表示モードをON/OFFします"), "mono", pnlLayer);
  btnLayerMono->setText(QStringLiteral("モノクロ表示"));
  btnLayerMono->setCheckable(true);
  btnLayerMono->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btnAllVisible = ToolButton("btnAllVisible", QStringLiteral("モノクロ表示対象アイテムを全てに設定します"), "all_visible", pnlLayer);
  btnAllUnVisible =
      ToolButton("btnAllUnVisible", QStringLiteral("モノクロ表示対象アイテムを全て解除します"), "all_unvisible", pnlLayer);
  auto* monoRow = new QHBoxLayout();
  monoRow->addWidget(btnLayerMono);
  monoRow->addStretch();
  monoRow->addWidget(btnAllVisible);
  monoRow->addWidget(btnAllUnVisible);
  column->addLayout(monoRow);
  tBarNoudo = new QSlider(Qt::Horizontal, pnlLayer);
  tBarNoudo->setObjectName("tBarNoudo");
  tBarNoudo->setToolTip(QStringLiteral("モノクロ表示濃度を変更します"));
  // A new slider stands at 0, so setting this range moves its value to 3.
  tBarNoudo->setRange(3, 70);
  tBarNoudo->setPageStep(10);
  tBarNoudo->setTickInterval(5);
  tBarNoudo->setTickPosition(QSlider::TicksAbove);
  column->addWidget(tBarNoudo);
  // These three start hidden, in step with btnLayerMono, which starts unchecked. A child hidden
  // explicitly stays hidden when the window is shown, so other code has to show them.
  btnAllVisible->hide();
  btnAllUnVisible->hide();
  tBarNoudo->hide();
}

void TfrmMainUi::CreateWorkArea(QWidget* parent) {
  // The rectangles passed to Place below are laid out for this 444 by 331 size, so changing it
  // means revisiting them together.
  pnlMain = new TAnchorPanel(QStringLiteral("pnlMain"), QSize(444, 331), parent);
  pnlMain->setMinimumSize(120, 120);
  // Qt stacks a later sibling above an earlier one, so creation order matters where rectangles
  // overlap: shpDummy reaches to 25 and covers the corner of shpMain, which begins at 24.
  shpHoGuide = new TShape(QStringLiteral("shpHoGuide"), RulerColour, QColor(), pnlMain);
  shpHoGuide->setToolTip(QStringLiteral("ドラッグ＆ドロップで水平ガイドラインを配置します"));
  shpVerGuide = new TShape(QStringLiteral("shpVerGuide"), RulerColour, QColor(), pnlMain);
  shpVerGuide->setToolTip(QStringLiteral("ドラッグ＆ドロップで垂直ガイドラインを配置します"));
  shpMain = new TShape(QStringLiteral("shpMain"), Qt::white, BorderGrey, pnlMain);
  shpDummy = new TShape(QStringLiteral("shpDummy"), RulerColour, BorderGrey, pnlMain);
  pboxMain = new TPaintBox(QStringLiteral("pboxMain"), pnlMain);
  pboxDrag = new TPaintBox(QStringLiteral("pboxDrag"), pnlMain);
  using A = TAnchorPanel;
  pnlMain->Place(shpHoGuide, {23, 3, 419, 22}, A::Left | A::Top | A::Right);
  pnlMain->Place(shpVerGuide, {2, 23, 22, 306}, A::Left | A::Top | A::Bottom);
  pnlMain->Place(shpMain, {24, 24, 417, 305}, A::All);
  pnlMain->Place(shpDummy, {1, 1, 24, 24}, A::Left | A::Top);
  // The view sits 4 pixels inside shpMain on every side: 28 - 24 at the left and top, 441 - 437 at
  // the right, 329 - 325 at the bottom.
  pnlMain->Place(pboxMain, {28, 28, 409, 297}, A::All);
  // 5. The drag surface covers the view.
  pnlMain->Place(pboxDrag, {28, 28, 409, 297}, A::All);
  pboxDrag->setCursor(Qt::SizeAllCursor);
  // While hidden, the surface gets no mouse input, so neither its cursor nor its pop-up menu comes
  // into play until it is shown.
  pboxDrag->hide();
  pmenuWorkArea = new QMenu(parent);
  pmenuWorkArea->setObjectName("pmenuWorkArea");
  // The menu is attached while still empty; the items added below appear in it all the same,
  // because the surface holds a pointer to it.
  pboxDrag->ContextMenu = pmenuWorkArea;
  pMenuWork1 = PopupItem(pmenuWorkArea, "pMenuWork1", QStringLiteral("プレビュー(&P)"));
  pmenuWorkArea->addSeparator();
  pMenuWork2 = PopupItem(pmenuWorkArea, "pMenuWork2", QStringLiteral("画像ロック(&R)"));
  pmenuWorkArea->addSeparator();
  pMenuWork3 = PopupItem(pmenuWorkArea, "pMenuWork3", QStringLiteral("ボックス表示(&S)"));
  pMenuWork4 = PopupItem(pmenuWorkArea, "pMenuWork4", QStringLiteral("ボックスロック(&L)"));
  pmenuWorkArea->addSeparator();
  pMenuWork5 = PopupItem(pmenuWorkArea, "pMenuWork5", QStringLiteral("ガイド表示(&Y)"));
  pMenuWork6 = PopupItem(pmenuWorkArea, "pMenuWork6", QStringLiteral("ガイドロック(&E)"));
}

void TfrmMainUi::CreateToggleButtons(QWidget* parent) {
  auto make = [parent](const char* name, const QString& caption, const QString& hint, const char* icon, bool down) {
    QToolButton* b = ToolButton(name, hint, icon, parent);
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setCheckable(true);
    // Must follow setCheckable, because Qt ignores setChecked on a button that is not checkable.
    b->setChecked(down);
    // Undoes the flat look ToolButton gives, so these buttons keep a visible frame.
    b->setAutoRaise(false);
    b->setFixedSize(80, 50);
    return b;
  };
  // The last argument is the starting state: image lock, box display and guide display begin
  // pressed, the other two locks released. Nothing is connected yet when it is set, so code that
  // depends on these states must read them once itself.
  btnImageLock = make("btnImageLock", QStringLiteral("画像ロック"), QStringLiteral("画像の移動をロックします"), "image_lock", true);
  // Replaces the 80 pixel width that make has just set; the later call wins.
  btnImageLock->setFixedSize(69, 50);
  btnTrimShow = make("btnTrimShow", QStringLiteral("ボックス表示"), QStringLiteral("トリミングボックスを表示します"), "trim_show", true);
  btnTrimLock = make("btnTrimLock", QStringLiteral("ボックスロック"), QStringLiteral("トリミングボックスをロックします"), "trim_lock", false);
  btnGuideShow = make("btnGuideShow", QStringLiteral("ガイド表示"), QStringLiteral("ガイドラインを表示します"), "guide_show", true);
  btnGuideLock = make("btnGuideLock", QStringLiteral("ガイドロック"), QStringLiteral("ガイドラインをロックします"), "guide_lock", false);
}

}  // namespace kav
