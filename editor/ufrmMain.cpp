/*
 * Builds the editor's main window in code and turns menu, tool-bar, mouse, key and drop events
 * into calls on the item collection, the guide lines, the trimming box and the work-area model.
 * The collection renders into WorkBitmap; its change listener runs LayerChanged, which renders and
 * schedules pboxMainPaint, and that stretches the bitmap over the view. Edits mark the project
 * modified through FormManagement(), a successful save clears the mark, and the question on
 * closing reads it. The constructor creates widgets before models, because the models attach to
 * them. Imports run on a worker thread and end in ItemImportDone.
 */
#include "editor/ufrmMain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCollator>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QMetaMethod>
#include <QMimeData>
#include <QPainter>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <fstream>

#include "common/Rounding.h"
#include "common/appUtil.h"
#include "editor/AppLinks.h"
#include "editor/UserInteraction.h"
#include "editor/WorkAreaWidgets.h"
#include "editor/Resources.h"
#include "editor/appUtilGui.h"
#include "editor/items/uPrjItemLoadThread.h"
#include "editor/items/uflmLayerList.h"
#include "editor/workarea/GuideShape.h"
#include "editor/ufrmAbout.h"

namespace kav {

namespace {

const QString Confirm = QStringLiteral("確認");
const QColor RulerColour(0xC9, 0xDE, 0xF5);
const QColor BorderGrey(0x80, 0x80, 0x80);

// Joins a relative name to the folder of the executable. It serves programs, the help page and the
// samples folder alike, and does not check that the result exists.
QString Exe(const QString& name) { return QString::fromStdString((GetExeDir() / name.toStdString()).string()); }

// Puts the paths into the order in which they must be imported so that the list ends up ascending.
// With items already present, a, b, c becomes c, b, a: inserting c, then b, then a after the
// active item X gives X, a, b, c. Without items the ascending order is kept. The list is taken by
// value, so the caller's copy stays as it was.
QStringList SortedForImport(QStringList paths, bool hadItems) {
  QCollator collator;
  // Upper and lower case compare as equal. Numeric mode is left off, so digits compare one by one
  // and img10.jpg sorts before img2.jpg.
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::sort(paths.begin(), paths.end(), [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
  // Each photo goes in right after the active one, so the last inserted comes first.
  if (hadItems) std::reverse(paths.begin(), paths.end());
  return paths;
}

}  // namespace

// The order of the steps matters. The Create methods come first, since the guides, the box and the
// collection are then attached to pnlMain, pboxMain and flmLayer; the state tracking comes last,
// when the widgets and models it may look at exist.
TfrmMain::TfrmMain(const TMainOptions& options, QWidget* parent) : QMainWindow(parent) {
  setObjectName("frmMain");
  // Comes before the Create methods, because ToolButton loads its icons from resource paths.
  EnsureResources();
  // 1. The application title; 3. hints appear quickly (see Kavelin.cpp for the delays).
  QApplication::setApplicationDisplayName(QString());
  QApplication::setApplicationName(QStringLiteral("Kavelin"));
  // 4. Files dropped from the desktop.
  setAcceptDrops(true);

  CreateMenus();
  CreateToolBar();
  auto* central = new QWidget(this);
  central->setObjectName("pnlClient");
  auto* row = new QHBoxLayout(central);
  row->setContentsMargins(4, 2, 2, 0);
  row->setSpacing(4);
  CreateLayerPanel();
  row->addWidget(pnlLayer);
  auto* right = new QVBoxLayout();
  right->setSpacing(2);
  CreateWorkArea();
  right->addWidget(pnlMain, 1);
  CreateToggleButtons();
  auto* toggles = new QHBoxLayout();
  toggles->setSpacing(2);
  for (QToolButton* b : {btnImageLock, btnTrimShow, btnTrimLock, btnGuideShow, btnGuideLock}) toggles->addWidget(b);
  toggles->addStretch();
  right->addLayout(toggles);
  row->addLayout(right, 1);
  setCentralWidget(central);
  sbarMain = new QStatusBar(this);
  sbarMain->setObjectName("sbarMain");
  setStatusBar(sbarMain);

  timDrag = new QTimer(this);
  timDrag->setObjectName("timDrag");
  // Every 40 ms makes at most 25 renderings a second during a drag. Mouse moves only hand their
  // position to workArea_, so a fast mouse cannot queue up a rendering for each event.
  timDrag->setInterval(40);
  connect(timDrag, &QTimer::timeout, this, &TfrmMain::timDragTimer);
  setFocusPolicy(Qt::ClickFocus);  // the window itself takes the arrow keys

  // 7. The work bitmap, white.
  WorkBitmap = Bitmap24(100, 100);
  // 8. The guide lines, measured from the view's top-left.
  guides_ = std::make_unique<TGuideManagement>();
  guides_->SetParentControl(pnlMain);
  // The origin is read here once, after CreateWorkArea has placed pboxMain, and is not passed on
  // again when the panel is resized. Moving pboxMain's top-left corner later would need another
  // call, for the box below as well.
  guides_->SetAreaOrigin(pboxMain->x(), pboxMain->y());
  guides_->SetStartMargin(25);
  guides_->SetEndMargin(5);
  guides_->OnChange = [this] { GuideChanged(); };
  // 9. The trimming box.
  band_ = std::make_unique<TBandManagement>();
  band_->Attach(pnlMain);
  band_->SetAreaOrigin(pboxMain->x(), pboxMain->y());
  band_->SetCorners(DefaultCorners);
  band_->OnChange = [this] { BandChanged(); };
  // Called from pboxMainPaint when the size of the painted picture has changed. Guides and box
  // must get the same size, or they would no longer refer to the same picture area.
  OnPaintedAreaChanged = [this](int w, int h) {
    guides_->SetAreaSize(w, h);
    band_->SetAreaSize(w, h);
  };
  pnlMain->OnResized = [this](QSize size) { pnlMainCanResize(size); };
  // 10. The item collection renders into it and tells the window of every change.
  layers_ = std::make_unique<TLayerManagement>();
  // The list's own buttons and commands run the same handlers as the menu and the tool bars, so
  // questions and the modified mark behave alike whichever way a command arrives.
  flmLayer->SetCollection(layers_.get());
  flmLayer->OnAdd = [this] { btnLayerNewClick(); };
  flmLayer->OnDelete = [this] { btnLayerTrashClick(); };
  flmLayer->OnUp = [this] { btnLayerUpClick(); };
  flmLayer->OnDown = [this] { btnLayerDownClick(); };
  layers_->SetDrawTarget(&WorkBitmap);
  // The destructor clears the listener under this same number, so the two must be changed
  // together. From here on a reported change runs LayerChanged, which needs WM7 and pboxMain to
  // exist.
  layers_->SetChangeListener(1, [this](TLayerManagement&) { LayerChanged(); });
  layers_->SetMonoMode(0);
  layers_->SetWorkScale(0.4);
  flmLayer->SetAutoRefresh(true);
  layers_->SetActiveIndex(0);

  // 11. The project writer.
  ProjectWriter = [this](const QString& path) {
    // A false result matters to SaveTo: it then leaves the modified mark and the caption alone.
    // The user has already been told here, so callers need no message of their own.
    std::string error;
    if (WriteProjectFile(path.toStdString(), CollectProject(), error)) return true;
    UserInteraction().Message(this, QStringLiteral("%1 に書き込めません").arg(path), QStringLiteral("Kavelin"),
                              QMessageBox::Critical, QMessageBox::Ok);
    return false;
  };
  // 12. Caption, lock, no project path.
  SetCaption(QString());
  // Matches btnImageLock, which CreateToggleButtons creates pressed. Setting a button in code does
  // not run its click handler, so the model has to be told separately.
  workArea_.SetImageLocked(true);
  ProjectPath.clear();
  // 13. The density track bar follows the collection.
  tBarNoudo->setValue(RoundHalfEven(layers_->GetMonoDensity() * 100));
  // 14. Exactly one argument names a project to open at the first activation.
  if (options.arguments.size() == 1) StartupProjectPath = options.arguments.first();
  // 15. Commands by project state; a new project has nothing to save.
  formManagement_ = std::make_unique<TFormManagement>();
  // MarkSaved ends this group so that closing an untouched window raises no question: CloseQuery
  // returns at once while IsSaved() holds.
  formManagement_->SetMainWindow(this);
  formManagement_->UpdateControls();
  formManagement_->MarkSaved();

  setMinimumSize(650, 490);
  // The width is 642 + 8 = 650, equal to the minimum width. The height is 436 plus the size hints
  // of the menu bar, tool bar and status bar, so those three must be built and filled before this
  // line.
  resize(642 + 8, 436 + menuBar()->sizeHint().height() + tbarMain->sizeHint().height() +
                      sbarMain->sizeHint().height());
  // 16. The splash.
  if (options.showSplash) ShowSplash();
}

TfrmMain::~TfrmMain() {
  // The collection goes before the widgets (members before the base): unhook
  // the list and the window from it first.
  flmLayer->SetCollection(nullptr);
  layers_->SetChangeListener(1, nullptr);
}

// Adds an entry that the menu owns and gives it an object name for lookups. An empty key sequence,
// the case when the caller passes none, leaves the entry without a shortcut. Connecting the entry
// to a handler is left to the caller.
QAction* TfrmMain::MenuItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut) {
  auto* action = menu->addAction(caption);
  action->setObjectName(name);
  if (!shortcut.isEmpty()) action->setShortcut(shortcut);
  return action;
}

// The icon argument is the bare name of a resource: "save" becomes ":/icons/save.svg". The button
// belongs to the given parent until a tool bar or layout takes it over, and the caller still has
// to place and connect it.
QToolButton* TfrmMain::ToolButton(const char* name, const QString& hint, const char* icon, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setToolTip(hint);
  button->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(icon)));
  button->setIconSize(QSize(22, 22));
  button->setAutoRaise(true);
  return button;
}

// Fills the menu bar and keeps the entries in members, because other methods enable, check or hide
// some of them later. Entries that have a matching button are connected to the button's handler or
// to one that flips the button first.
void TfrmMain::CreateMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("mnuMain");
  F1 = bar->addMenu(QStringLiteral("ファイル(&F)"));
  F1->setObjectName("F1");
  FM1 = MenuItem(F1, "FM1", QStringLiteral("プロジェクトの新規作成(&N)"));
  FM2 = MenuItem(F1, "FM2", QStringLiteral("プロジェクトファイルを開く(&O)"), QKeySequence(Qt::CTRL | Qt::Key_O));
  F1->addSeparator();
  FM3 = MenuItem(F1, "FM3", QStringLiteral("上書き保存(&S)"), QKeySequence(Qt::CTRL | Qt::Key_S));
  FM4 = MenuItem(F1, "FM4", QStringLiteral("名前を付けて保存(&A)"));
  F1->addSeparator();
  FM5 = MenuItem(F1, "FM5", QStringLiteral("(PC)データデータファイルを書き出し"));
  FM7 = MenuItem(F1, "FM7", QStringLiteral("(PC)テンプレートデザインデータを書き出し"));
  // The separator is kept because CheckMobileTools hides it together with FM9; otherwise two
  // separators would stand next to each other.
  FS4 = F1->addSeparator();
  FS4->setObjectName("FS4");
  FM9 = MenuItem(F1, "FM9", QStringLiteral("(携帯)データファイルを書き出し"));
  F1->addSeparator();
  FM6 = MenuItem(F1, "FM6", QStringLiteral("終了(&Q)"), QKeySequence(Qt::CTRL | Qt::Key_Q));

  L1 = bar->addMenu(QStringLiteral("アイテム(&L)"));
  L1->setObjectName("L1");
  LM1 = MenuItem(L1, "LM1", QStringLiteral("新規アイテム画像の追加(&N)"), QKeySequence(Qt::CTRL | Qt::Key_N));
  LM2 = MenuItem(L1, "LM2", QStringLiteral("選択したアイテムを削除(&D)"), QKeySequence(Qt::CTRL | Qt::Key_Delete));
  LM10 = MenuItem(L1, "LM10", QStringLiteral("プロジェクトアイテムを全て削除(&E)"));
  L1->addSeparator();
  LM3 = L1->addMenu(QStringLiteral("現在の選択アイテム(&I)"));
  LM3->setObjectName("LM3");
  // The submenu and the action that opens it are separate objects. Both get the name, so a lookup
  // by name has to ask for the wanted type.
  LM3->menuAction()->setObjectName("LM3");
  LM3_1 = MenuItem(LM3, "LM3_1", QStringLiteral("上へ(&U)"), QKeySequence(Qt::CTRL | Qt::Key_U));
  LM3_2 = MenuItem(LM3, "LM3_2", QStringLiteral("下へ(&D)"), QKeySequence(Qt::CTRL | Qt::Key_D));
  LM9 = MenuItem(L1, "LM9", QStringLiteral("順番を逆にする(&V)"), QKeySequence(Qt::CTRL | Qt::Key_T));
  L1->addSeparator();
  LM4 = MenuItem(L1, "LM4", QStringLiteral("左に90°回転(&L)"), QKeySequence(Qt::CTRL | Qt::Key_L));
  LM5 = MenuItem(L1, "LM5", QStringLiteral("右に90°回転(&R)"), QKeySequence(Qt::CTRL | Qt::Key_R));
  L1->addSeparator();
  LM6 = MenuItem(L1, "LM6", QStringLiteral("モノクロ表示(&M)"), QKeySequence(Qt::CTRL | Qt::Key_X));
  LM6->setCheckable(true);
  LM7 = MenuItem(L1, "LM7", QStringLiteral("全表示(&A)"));
  LM8 = MenuItem(L1, "LM8", QStringLiteral("全解除(&U)"));
  // These two act on the monochrome flags and start disabled because btnLayerMono starts
  // unpressed. btnLayerMonoClick switches them with the mode.
  LM7->setEnabled(false);
  LM8->setEnabled(false);

  W1 = bar->addMenu(QStringLiteral("ワークエリア(&W)"));
  W1->setObjectName("W1");
  WM7 = MenuItem(W1, "WM7", QStringLiteral("画像移動のやり直し(&Z)"), QKeySequence(Qt::CTRL | Qt::Key_Z));
  // Enabled by pboxDragMouseUp when a drag leaves something to undo; disabled again by
  // LayerChanged and after the undo itself.
  WM7->setEnabled(false);
  W1->addSeparator();
  WM1 = MenuItem(W1, "WM1", QStringLiteral("画像ロック(&R)"), QKeySequence(Qt::CTRL | Qt::Key_I));
  W1->addSeparator();
  WM2 = MenuItem(W1, "WM2", QStringLiteral("ボックス表示(&S)"), QKeySequence(Qt::CTRL | Qt::Key_K));
  WM3 = MenuItem(W1, "WM3", QStringLiteral("ボックスロック(&L)"), QKeySequence(Qt::CTRL | Qt::Key_B));
  W1->addSeparator();
  WM4 = MenuItem(W1, "WM4", QStringLiteral("ガイド表示(&Y)"), QKeySequence(Qt::CTRL | Qt::Key_J));
  WM5 = MenuItem(W1, "WM5", QStringLiteral("ガイドロック(&E)"), QKeySequence(Qt::CTRL | Qt::Key_G));
  W1->addSeparator();
  WM6 = MenuItem(W1, "WM6", QStringLiteral("全てのガイドを削除(&A)"));

  O1 = bar->addMenu(QStringLiteral("アプリケーション(&O)"));
  O1->setObjectName("O1");
  OM1 = MenuItem(O1, "OM1", QStringLiteral("HTMLプレビュー(&H)"), QKeySequence(Qt::CTRL | Qt::Key_H));
  OM2 = MenuItem(O1, "OM2", QStringLiteral("簡易プレビュー(&P)"), QKeySequence(Qt::CTRL | Qt::Key_A));
  O1->addSeparator();
  OM8 = MenuItem(O1, "OM8", QStringLiteral("画像ファイル一括変換ツールの起動(&I)"));

  H1 = bar->addMenu(QStringLiteral("ヘルプ(&H)"));
  H1->setObjectName("H1");
  OM7 = MenuItem(H1, "OM7", QStringLiteral("サンプルプロジェクトを開く(&O)"));
  H1->addSeparator();
  OM5 = MenuItem(H1, "OM5", QStringLiteral("ヘルプ(&H)"), QKeySequence(Qt::Key_F1));
  OM4 = MenuItem(H1, "OM4", QStringLiteral("FlashPlayerダウンロードページへ(&D)"));
  H1->addSeparator();
  OM3 = MenuItem(H1, "OM3", QStringLiteral("このアプリケーションについて...(&A)"));

  // Gives the action behind each top-level menu the menu's own name, as was done for LM3 above.
  for (QMenu* m : {F1, L1, W1, O1, H1}) m->menuAction()->setObjectName(m->objectName());

  connect(FM2, &QAction::triggered, this, &TfrmMain::btnProjectOpenClick);
  connect(FM3, &QAction::triggered, this, &TfrmMain::btnSaveClick);
  connect(FM1, &QAction::triggered, this, &TfrmMain::btnNewProjectClick);
  connect(FM4, &QAction::triggered, this, &TfrmMain::btnSaveAsClick);
  connect(FM6, &QAction::triggered, this, &TfrmMain::FM6Click);
  connect(LM6, &QAction::triggered, this, &TfrmMain::LM6Click);
  connect(LM1, &QAction::triggered, this, &TfrmMain::btnLayerNewClick);
  connect(LM2, &QAction::triggered, this, &TfrmMain::btnLayerTrashClick);
  connect(LM10, &QAction::triggered, this, &TfrmMain::btnLayerTrashAllClick);
  connect(LM3_1, &QAction::triggered, this, &TfrmMain::btnLayerUpClick);
  connect(LM3_2, &QAction::triggered, this, &TfrmMain::btnLayerDownClick);
  connect(LM9, &QAction::triggered, this, &TfrmMain::btnLayerReverseClick);
  connect(LM4, &QAction::triggered, this, &TfrmMain::btnLayerRotate1Click);
  connect(LM5, &QAction::triggered, this, &TfrmMain::btnLayerRotate2Click);
  connect(LM7, &QAction::triggered, this, &TfrmMain::btnAllVisibleClick);
  connect(LM8, &QAction::triggered, this, &TfrmMain::btnAllUnVisibleClick);
  connect(WM7, &QAction::triggered, this, &TfrmMain::WM7Click);
  connect(WM2, &QAction::triggered, this, &TfrmMain::WM2Click);
  connect(WM3, &QAction::triggered, this, &TfrmMain::WM3Click);
  connect(WM4, &QAction::triggered, this, &TfrmMain::WM4Click);
  connect(WM5, &QAction::triggered, this, &TfrmMain::WM5Click);
  connect(WM6, &QAction::triggered, this, &TfrmMain::WM6Click);
  connect(WM1, &QAction::triggered, this, &TfrmMain::WM1Click);
  connect(OM8, &QAction::triggered, this, &TfrmMain::OM8Click);
  connect(OM7, &QAction::triggered, this, &TfrmMain::OM7Click);
  connect(OM5, &QAction::triggered, this, &TfrmMain::OM5Click);
  connect(OM4, &QAction::triggered, this, &TfrmMain::OM4Click);
  connect(OM3, &QAction::triggered, this, &TfrmMain::OM3Click);
}

// Builds the upper tool bar. The separator and the action around btnMFlashExport are kept in
// members because CheckMobileTools hides both.
void TfrmMain::CreateToolBar() {
  tbarMain = addToolBar(QStringLiteral("tbarMain"));
  tbarMain->setObjectName("tbarMain");
  tbarMain->setMovable(false);
  tbarMain->setFloatable(false);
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
  spMobile = tbarMain->addSeparator();
  spMobile->setObjectName("spMobile");
  mobileButtonAction_ = tbarMain->addWidget(btnMFlashExport);

  // An empty widget that takes up the free width and so pushes the preview controls to the right
  // end of the bar.
  auto* spacer = new QWidget(tbarMain);
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  tbarMain->addWidget(spacer);
  btnHTMLPreview = ToolButton("btnHTMLPreview", QStringLiteral("HTMLプレビューを実行します"), "html_preview", tbarMain);
  btnPreview = ToolButton("btnPreview", QStringLiteral("簡易プレビューを実行します"), "preview", tbarMain);
  // The pressed state is more than decoration: EditingAllowed reads it, and dragging in the work
  // area is refused while the button is down.
  btnPreview->setCheckable(true);
  tbarMain->addWidget(btnHTMLPreview);
  tbarMain->addWidget(btnPreview);
  cmbFrameRate = new QComboBox(tbarMain);
  cmbFrameRate->setObjectName("cmbFrameRate");
  cmbFrameRate->setToolTip(QStringLiteral("簡易プレビュー時の速度を設定します"));
  // Takes the focus on a click but not by Tab. While the box has the focus, keyPressEvent does not
  // use the arrow keys to move the item.
  cmbFrameRate->setFocusPolicy(Qt::ClickFocus);
  cmbFrameRate->setMaxVisibleItems(12);
  cmbFrameRate->setMinimumWidth(48);
  for (int fps : {1, 3, 5, 8, 10, 12, 15, 18, 20, 24, 30}) cmbFrameRate->addItem(QString::number(fps));
  // Index 3 of the list above, counted from 0 (1, 3, 5, 8), so the starting choice is 8. Inserting
  // a value in front of it shifts this default.
  cmbFrameRate->setCurrentIndex(3);
  tbarMain->addWidget(cmbFrameRate);

  connect(btnProjectOpen, &QToolButton::clicked, this, &TfrmMain::btnProjectOpenClick);
  connect(btnSave, &QToolButton::clicked, this, &TfrmMain::btnSaveClick);
  connect(btnSaveAs, &QToolButton::clicked, this, &TfrmMain::btnSaveAsClick);
  connect(btnNewProject, &QToolButton::clicked, this, &TfrmMain::btnNewProjectClick);
}

// Builds the left column: two rows of buttons, the item list, and the monochrome controls below
// it. The list sits in a holder of its own, so that StartItemImport can hide it without the
// controls below moving up.
void TfrmMain::CreateLayerPanel() {
  pnlLayer = new QWidget(this);
  pnlLayer->setObjectName("pnlLayer");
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
  // The slider counts in percent, so 3 to 70 stands for a density of 0.03 to 0.70; a value set
  // from outside that range is clamped to it. Raising the minimum from 0 also moves the slider's
  // value to 3 here.
  tBarNoudo->setRange(3, 70);
  tBarNoudo->setPageStep(10);
  tBarNoudo->setTickInterval(5);
  tBarNoudo->setTickPosition(QSlider::TicksAbove);
  column->addWidget(tBarNoudo);
  // Hidden to match the unpressed btnLayerMono; btnLayerMonoClick shows and hides the three
  // together.
  btnAllVisible->hide();
  btnAllUnVisible->hide();
  tBarNoudo->hide();

  connect(btnLayerMono, &QToolButton::clicked, this, &TfrmMain::btnLayerMonoClick);
  connect(btnLayerNew, &QToolButton::clicked, this, &TfrmMain::btnLayerNewClick);
  connect(btnLayerTrash, &QToolButton::clicked, this, &TfrmMain::btnLayerTrashClick);
  connect(btnLayerTrashAll, &QToolButton::clicked, this, &TfrmMain::btnLayerTrashAllClick);
  connect(btnLayerUp, &QToolButton::clicked, this, &TfrmMain::btnLayerUpClick);
  connect(btnLayerDown, &QToolButton::clicked, this, &TfrmMain::btnLayerDownClick);
  connect(btnLayerReverse, &QToolButton::clicked, this, &TfrmMain::btnLayerReverseClick);
  connect(btnLayerRotate1, &QToolButton::clicked, this, &TfrmMain::btnLayerRotate1Click);
  connect(btnLayerRotate2, &QToolButton::clicked, this, &TfrmMain::btnLayerRotate2Click);
  connect(btnAllVisible, &QToolButton::clicked, this, &TfrmMain::btnAllVisibleClick);
  connect(btnAllUnVisible, &QToolButton::clicked, this, &TfrmMain::btnAllUnVisibleClick);
  // Connected after setRange on purpose: setRange changes the value and emits valueChanged, and
  // tBarNoudoChange would then use the collection before the constructor has created it. Later
  // calls of setValue do reach the handler when the value changes.
  connect(tBarNoudo, &QSlider::valueChanged, this, &TfrmMain::tBarNoudoChange);
}

// Lays out the work area on a panel with a design size of 444 by 331 and wires its mouse and paint
// callbacks. Siblings created later lie above earlier ones, so pboxDrag, created last, covers
// pboxMain: one widget paints the picture and the other receives the mouse.
void TfrmMain::CreateWorkArea() {
  pnlMain = new TAnchorPanel(QStringLiteral("pnlMain"), QSize(444, 331), this);
  pnlMain->setMinimumSize(120, 120);
  shpHoGuide = new TShape(QStringLiteral("shpHoGuide"), RulerColour, QColor(), pnlMain);
  shpHoGuide->setToolTip(QStringLiteral("ドラッグ＆ドロップで水平ガイドラインを配置します"));
  shpVerGuide = new TShape(QStringLiteral("shpVerGuide"), RulerColour, QColor(), pnlMain);
  shpVerGuide->setToolTip(QStringLiteral("ドラッグ＆ドロップで垂直ガイドラインを配置します"));
  shpMain = new TShape(QStringLiteral("shpMain"), Qt::white, BorderGrey, pnlMain);
  shpDummy = new TShape(QStringLiteral("shpDummy"), RulerColour, BorderGrey, pnlMain);
  pboxMain = new TPaintBox(QStringLiteral("pboxMain"), pnlMain);
  pboxDrag = new TPaintBox(QStringLiteral("pboxDrag"), pnlMain);
  using A = TAnchorPanel;
  // The rectangles below are for the design size. The anchors decide what follows a resize: this
  // ruler grows in width, the vertical one in height, the corner piece keeps its size, and the
  // frame and the view grow both ways.
  pnlMain->Place(shpHoGuide, {23, 3, 419, 22}, A::Left | A::Top | A::Right);
  pnlMain->Place(shpVerGuide, {2, 23, 22, 306}, A::Left | A::Top | A::Bottom);
  pnlMain->Place(shpMain, {24, 24, 417, 305}, A::All);
  pnlMain->Place(shpDummy, {1, 1, 24, 24}, A::Left | A::Top);
  // Four pixels inside shpMain on each side: 24 + 4 = 28, 417 - 8 = 409 and 305 - 8 = 297. The
  // frame's border therefore stays visible round the picture. pboxDrag must get the same
  // rectangle, since mouse positions on it are taken as positions in the view.
  pnlMain->Place(pboxMain, {28, 28, 409, 297}, A::All);
  // 5. The drag surface covers the view.
  pnlMain->Place(pboxDrag, {28, 28, 409, 297}, A::All);
  pboxDrag->setCursor(Qt::SizeAllCursor);
  pboxDrag->hide();

  pboxMain->OnPaint = [this](QPainter& p) { pboxMainPaint(p); };
  pboxDrag->OnMouseDown = [this](QMouseEvent* e) { pboxDragMouseDown(e); };
  pboxDrag->OnMouseMove = [this](QMouseEvent* e) { pboxDragMouseMove(e); };
  pboxDrag->OnMouseUp = [this](QMouseEvent* e) { pboxDragMouseUp(e); };

  pmenuWorkArea = new QMenu(this);
  pmenuWorkArea->setObjectName("pmenuWorkArea");
  pMenuWork1 = MenuItem(pmenuWorkArea, "pMenuWork1", QStringLiteral("プレビュー(&P)"));
  pmenuWorkArea->addSeparator();
  pMenuWork2 = MenuItem(pmenuWorkArea, "pMenuWork2", QStringLiteral("画像ロック(&R)"));
  pmenuWorkArea->addSeparator();
  pMenuWork3 = MenuItem(pmenuWorkArea, "pMenuWork3", QStringLiteral("ボックス表示(&S)"));
  pMenuWork4 = MenuItem(pmenuWorkArea, "pMenuWork4", QStringLiteral("ボックスロック(&L)"));
  pmenuWorkArea->addSeparator();
  pMenuWork5 = MenuItem(pmenuWorkArea, "pMenuWork5", QStringLiteral("ガイド表示(&Y)"));
  pMenuWork6 = MenuItem(pmenuWorkArea, "pMenuWork6", QStringLiteral("ガイドロック(&E)"));
  // With this policy a right click arrives as a signal that carries a position inside pboxDrag.
  // The popup needs screen coordinates, hence the mapping in the handler.
  pboxDrag->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(pboxDrag, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { pmenuWorkArea->popup(pboxDrag->mapToGlobal(at)); });
  // The numbers are shifted by one against the main menu: pMenuWork2 runs WM1Click and so on up to
  // pMenuWork6 with WM5Click. These handlers flip the matching toggle button, so both menus and
  // the buttons stay in step.
  connect(pMenuWork2, &QAction::triggered, this, &TfrmMain::WM1Click);
  connect(pMenuWork3, &QAction::triggered, this, &TfrmMain::WM2Click);
  connect(pMenuWork4, &QAction::triggered, this, &TfrmMain::WM3Click);
  connect(pMenuWork5, &QAction::triggered, this, &TfrmMain::WM4Click);
  connect(pMenuWork6, &QAction::triggered, this, &TfrmMain::WM5Click);
  shpHoGuide->OnMouseDown = [this](QMouseEvent* e) { shpHoGuideMouseDown(e); };
  shpHoGuide->OnMouseMove = [this](QMouseEvent* e) { shpHoGuideMouseMove(e); };
  shpHoGuide->OnMouseUp = [this](QMouseEvent* e) { shpHoGuideMouseUp(e); };
  shpVerGuide->OnMouseDown = [this](QMouseEvent* e) { shpVerGuideMouseDown(e); };
  shpVerGuide->OnMouseMove = [this](QMouseEvent* e) { shpVerGuideMouseMove(e); };
  shpVerGuide->OnMouseUp = [this](QMouseEvent* e) { shpVerGuideMouseUp(e); };
}

// Builds the five toggle buttons below the work area. Their pressed state is the reference for
// lock and visibility: the click handlers read it and pass it on. The last argument sets the
// starting state without running a handler, so picture lock, box and guides start on while the box
// lock and guide lock start off.
void TfrmMain::CreateToggleButtons() {
  auto make = [this](const char* name, const QString& caption, const QString& hint, const char* icon, bool down) {
    QToolButton* b = ToolButton(name, hint, icon, this);
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setCheckable(true);
    b->setChecked(down);
    b->setAutoRaise(false);
    b->setFixedSize(80, 50);
    return b;
  };
  btnImageLock = make("btnImageLock", QStringLiteral("画像ロック"), QStringLiteral("画像の移動をロックします"), "image_lock", true);
  // Overrides the width of 80 that make has just set for the group.
  btnImageLock->setFixedSize(69, 50);
  btnTrimShow = make("btnTrimShow", QStringLiteral("ボックス表示"), QStringLiteral("トリミングボックスを表示します"), "trim_show", true);
  btnTrimLock = make("btnTrimLock", QStringLiteral("ボックスロック"), QStringLiteral("トリミングボックスをロックします"), "trim_lock", false);
  btnGuideShow = make("btnGuideShow", QStringLiteral("ガイド表示"), QStringLiteral("ガイドラインを表示します"), "guide_show", true);
  btnGuideLock = make("btnGuideLock", QStringLiteral("ガイドロック"), QStringLiteral("ガイドラインをロックします"), "guide_lock", false);
  connect(btnImageLock, &QToolButton::clicked, this, &TfrmMain::btnImageLockClick);
  connect(btnTrimShow, &QToolButton::clicked, this, &TfrmMain::btnTrimShowClick);
  connect(btnTrimLock, &QToolButton::clicked, this, &TfrmMain::btnTrimLockClick);
  connect(btnGuideShow, &QToolButton::clicked, this, &TfrmMain::btnGuideShowClick);
  connect(btnGuideLock, &QToolButton::clicked, this, &TfrmMain::btnGuideLockClick);
}

// Shows the about window as a splash for 2.5 seconds without blocking start-up. The repaint draws
// it at once, as the constructor is still running and no paint event would be handled yet. The
// splash is also the timer's context: if the user closes it earlier it is deleted, and the timer
// then does nothing.
void TfrmMain::ShowSplash() {
  auto* splash = new TfrmAbout(this);
  splash->setAttribute(Qt::WA_DeleteOnClose);
  splash->show();
  splash->repaint();
  QTimer::singleShot(2500, splash, &QWidget::close);
}

// An empty path means a project without a file and shows the bare program name; "a.kvj" gives
// "Kavelin (a.kvj)".
void TfrmMain::SetCaption(const QString& projectPath) {
  setWindowTitle(projectPath.isEmpty() ? QStringLiteral("Kavelin ") : QStringLiteral("Kavelin (%1)").arg(projectPath));
}

// Runs when the collection reports a change. The remembered drag position is dropped first,
// because WM7Click applies it to whatever item is active then, which may no longer be the one that
// was dragged. The rendering happens now, the painting when control returns to the event loop.
void TfrmMain::LayerChanged() {
  workArea_.ClearUndo();
  WM7->setEnabled(false);
  Layers().Render();
  pboxMain->update();
}

// Lets a menu entry act like a click on a toggle button. setChecked does not emit clicked, so the
// handler must be called by hand, and only after the flip, since it reads the new state from the
// button.
void TfrmMain::ToggleAndRun(QToolButton* button, void (TfrmMain::*handler)()) {
  button->setChecked(!button->isChecked());
  (this->*handler)();
}

// Returns true for OK alone; any other answer counts as a refusal, so callers can simply return on
// false.
bool TfrmMain::AskOkCancel(const QString& question) {
  UserInteraction().Beep();
  return UserInteraction().Message(this, question, Confirm, QMessageBox::Question,
                                   QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

// Goes through closeEvent, so a running import and unsaved changes are dealt with as when the
// window is closed by its frame.
void TfrmMain::FM6Click() { close(); }

void TfrmMain::OM8Click() {
  const QString tool = Exe(QStringLiteral("pixlotte"));
  if (QFileInfo::exists(tool)) {
    UserInteraction().StartProgram(tool);
    return;
  }
  UserInteraction().Beep();
  UserInteraction().Message(this, QStringLiteral("画像ファイル一括変換ツールが見つかりません\nKavelin を再インストールしてください"),
                            Confirm, QMessageBox::Warning, QMessageBox::Ok);
}

void TfrmMain::OM5Click() {
  const QString help = Exe(QStringLiteral("help/index.html"));
  if (QFileInfo::exists(help)) {
    OpenInBrowser(help);
    return;
  }
  UserInteraction().Beep();
  UserInteraction().Message(this, QStringLiteral("ヘルプファイルが見つかりません"), Confirm, QMessageBox::Warning,
                            QMessageBox::Ok);
}

void TfrmMain::OM4Click() { OpenInBrowser(AppLinks().flashPlayerPage); }

void TfrmMain::OM3Click() {
  TfrmAbout about(this);
  about.exec();
}

// sampleFolder_ works as a one-time argument: btnProjectOpenClick takes it and empties it at its
// start. A later ordinary open therefore does not begin in the samples folder, even if this one is
// cancelled.
void TfrmMain::OM7Click() {
  sampleFolder_ = Exe(QStringLiteral("samples"));
  btnProjectOpenClick();
}

// Applies the state of btnLayerMono to the collection, the monochrome controls and the menu. The
// list's auto refresh is off during the change and has to be switched on again at the end, so an
// early return must not be added in between.
void TfrmMain::btnLayerMonoClick() {
  flmLayer->SetAutoRefresh(false);
  const bool on = btnLayerMono->isChecked();
  Layers().SetMonoMode(on ? 1 : 0);
  btnAllVisible->setVisible(on);
  btnAllUnVisible->setVisible(on);
  LM6->setChecked(on);
  LM7->setEnabled(on);
  LM8->setEnabled(on);
  // Must come before setFocus below, because a hidden widget cannot take the focus.
  tBarNoudo->setVisible(on);
  if (on) {
    tBarNoudo->setFocus();
  } else if (QWidget* focused = focusWidget()) {
    // When the slider disappears, the focus may pass to another control. Clearing it lets
    // keyPressEvent use the arrow keys for moving the item again.
    focused->clearFocus();
  }
  flmLayer->SetAutoRefresh(true);
}

// LM6 is checkable and has already flipped its own mark when this runs. The handler then sets the
// mark from the button, so the button's state wins if the two ever differ.
void TfrmMain::LM6Click() { ToggleAndRun(btnLayerMono, &TfrmMain::btnLayerMonoClick); }

void TfrmMain::btnImageLockClick() { workArea_.SetImageLocked(btnImageLock->isChecked()); }

void TfrmMain::WM1Click() { ToggleAndRun(btnImageLock, &TfrmMain::btnImageLockClick); }

// Saves to the known file or asks for a name. Nothing is written while the project has no items.
// It returns no result; a caller that needs one asks FormManagement().IsSaved() afterwards, as
// CloseQuery does.
void TfrmMain::btnSaveClick() {
  if (Layers().Count() == 0) return;
  // A file deleted or moved since it was opened sends the save to the dialog.
  if (ProjectPath.isEmpty() || !QFileInfo::exists(ProjectPath))
    SaveUnderNewName();
  else
    SaveTo(ProjectPath);
}

// An empty path means the dialog was cancelled, and nothing changes. ProjectPath is set before the
// write and stays set if the write fails; if no file came into being, the existence check in
// btnSaveClick brings the dialog up again next time.
void TfrmMain::SaveUnderNewName() {
  TFileDialogRequest request;
  request.filter = QStringLiteral("プロジェクトファイル(*.kvj)");
  request.defaultSuffix = QStringLiteral("kvj");
  const QString path = UserInteraction().SaveFileName(this, request);
  if (path.isEmpty()) return;
  ProjectPath = path;
  SaveTo(path);
}

// The modified mark and the caption change only after the writer reports success. An empty
// ProjectWriter counts as a failure, but without a message.
void TfrmMain::SaveTo(const QString& path) {
  if (ProjectWriter && ProjectWriter(path)) {
    FormManagement().MarkSaved();
    SetCaption(path);
  }
}

// Takes a snapshot of what a project file holds: the items in list order with file name and
// offset, the common rotation, the guides with type and scale, and the corners of the box.
// Monochrome settings, locks and visibility are not part of it.
TProjectData TfrmMain::CollectProject() {
  TProjectData data;
  for (int i = 0; i < Layers().Count(); ++i) {
    const TLayerItemObject& item = *Layers().GetItem(i);
    data.items.push_back({item.FileName(), item.Offset()});
  }
  data.rotation = Layers().GetRotation();
  for (int i = 0; i < Guides().Count(); ++i)
    data.guides.push_back({Guides().GetGuide(i)->GetGuideType(), Guides().GetGuide(i)->GetScale()});
  data.corners = Band().GetCorners();
  return data;
}

void TfrmMain::btnSaveAsClick() {
  if (Layers().Count() == 0) return;
  SaveUnderNewName();
}

// Asks even if the project has been saved, unlike MayDiscardForLoad. MarkSaved has to follow
// ResetProject, because changes to guides or box reported on the way would mark the project
// modified through GuideChanged and BandChanged.
void TfrmMain::btnNewProjectClick() {
  if (Layers().Count() == 0) return;
  if (!AskOkCancel(QStringLiteral("現在のデータを破棄し、プロジェクトを新規作成します。よろしいですか？"))) return;
  ResetProject();
  FormManagement().UpdateControls();
  FormManagement().MarkSaved();
  SetCaption(QString());
}

void TfrmMain::btnProjectOpenClick() {
  // Taken and emptied before anything can return, so a cancelled question or dialog does not leave
  // the samples folder set for the next call.
  const QString folder = std::exchange(sampleFolder_, QString());
  if (!MayDiscardForLoad()) return;
  TFileDialogRequest request;
  request.title = QStringLiteral("プロジェクトファイルを選択してください");
  request.filter = QStringLiteral("プロジェクトファイル(*.kvj)");
  request.folder = folder;
  const QString path = UserInteraction().OpenFileName(this, request);
  // The current project is touched only from here on; cancelling the dialog leaves it as it is.
  if (!path.isEmpty()) OpenProjectFile(path);
}

// Returns true without a question when there are no items or nothing is unsaved; otherwise the
// user decides. Both the open command and a dropped project file ask here before OpenProjectFile,
// which does not ask itself.
bool TfrmMain::MayDiscardForLoad() {
  if (Layers().Count() == 0 || FormManagement().IsSaved()) return true;
  return AskOkCancel(QStringLiteral("現在のデータを破棄し、別プロジェクトをロードします。よろしいですか？"));
}

// Replaces the current project without asking. The path is a copy, because the caller may pass
// StartupProjectPath itself, which is cleared at the end, and ResetProject clears ProjectPath. For
// the same reason ProjectPath is assigned after the reset. With StartupProjectPath empty, later
// activations of the window open nothing.
void TfrmMain::OpenProjectFile(QString path) {
  ResetProject();
  FormManagement().UpdateControls();
  StartProjectLoad(path);
  ProjectPath = path;
  StartupProjectPath.clear();
}

// Brings the contents back to those of a new project. Caption, commands and the modified mark are
// left to the callers, since one of them goes on to load a file.
void TfrmMain::ResetProject() {
  Guides().DeleteAll();
  Layers().SetRotation(0);
  Layers().Clear();
  Band().SetCorners(DefaultCorners);
  ProjectPath.clear();
  pboxMain->update();
}

// The reading itself is done by whoever is connected to projectLoadRequested; this method only
// hands over the path and gets no result back. A directly connected receiver runs before emit
// returns.
void TfrmMain::StartProjectLoad(const QString& path) {
  if (isSignalConnected(QMetaMethod::fromSignal(&TfrmMain::projectLoadRequested))) {
    emit projectLoadRequested(path);
    return;
  }
  // Nothing reads project files in this version yet: say so rather than do nothing.
  UserInteraction().Message(this, QStringLiteral("このバージョンではプロジェクトファイルを読み込めません。\n%1").arg(path),
                            Confirm, QMessageBox::Warning, QMessageBox::Ok);
}

// Hides the mobile export in both places, the tool bar and the file menu, along with the
// separators next to it. It never shows them again, so it is enough to run it once, from
// showEvent.
void TfrmMain::CheckMobileTools() {
  if (MobileToolsPresent()) return;
  mobileButtonAction_->setVisible(false);  // a tool-bar widget is shown and hidden through its action
  spMobile->setVisible(false);
  FM9->setVisible(false);
  FS4->setVisible(false);
}

void TfrmMain::ShowFirstRunWelcome() {
  const auto marker = GetFirstRunMarkerPath();
  // With an error code the test does not throw; if the path cannot be examined, the result is
  // false and the welcome is shown.
  std::error_code ec;
  if (std::filesystem::exists(marker, ec)) return;
  // Written before the question, so that each user is greeted once.
  {
    // The inner block closes the file before the question opens, so the marker is already written
    // out while the user is still reading. Binary mode keeps the line end exactly as given.
    std::ofstream out(marker, std::ios::binary);
    out << "install\r\n";
  }
  UserInteraction().Beep();
  const QString text = QStringLiteral(
      "Kavelin をインストールして頂き、誠に有り難うございます。\n\n初めてご使用の方はヘルプドキュメントのチュートリアルを\n"
      "一読される事をお勧めします。\n\nヘルプドキュメントを開きますか？\n（※ヘルプはメニューからいつでも開けます）");
  if (UserInteraction().Message(this, text, Confirm, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) ==
      QMessageBox::Yes)
    OM5Click();
}

// Runs on each activation of the window but does something only while a start-up project is
// waiting. The repaint puts the finished window on the screen before the load takes over the
// thread.
void TfrmMain::FormActivate() {
  if (StartupProjectPath.isEmpty()) return;
  repaint();
  OpenProjectFile(StartupProjectPath);
}

// Handles files dropped on the window. A single "a.kvj" opens as a project. A single "a.KVJ", or a
// project file among several others, goes through the image filter like the rest, and the drop is
// ignored when no image is left.
void TfrmMain::FilesDropped(const QStringList& paths) {
  if (paths.isEmpty()) return;
  raise();
  activateWindow();
  // Only the exact lower-case extension marks a project file.
  if (paths.size() == 1 && QFileInfo(paths.first()).suffix() == QStringLiteral("kvj")) {
    if (MayDiscardForLoad()) OpenProjectFile(paths.first());
    return;
  }
  QStringList images;
  for (const QString& p : paths)
    if (IsImageFile(p.toStdString())) images << p;
  if (images.isEmpty()) return;
  // Read once and used for both the sorting and the import, because the two must agree: the
  // reversed order is right only when items are inserted after the active one.
  const bool hadItems = Layers().Count() > 0;
  images = SortedForImport(images, hadItems);
  StartItemImport(images, hadItems);
}

// Loads the files on a worker thread that works on this window's collection. The list is hidden
// and its auto refresh is off meanwhile; ItemImportDone undoes both. The worker must be set up
// completely before start().
void TfrmMain::StartItemImport(const QStringList& files, bool insertAfterActive) {
  flmLayer->hide();
  flmLayer->SetAutoRefresh(false);
  auto* worker = new TPrjItemLoadThread();
  worker->SetInsertAfterActive(insertAfterActive);
  worker->SetMainWindow(this, layers_.get());
  worker->SetPaths(files);
  // The signal comes from the worker thread while the window lives in the main thread, so
  // ItemImportDone is queued there and may touch widgets. The worker has no parent and is deleted
  // through the second connection.
  connect(worker, &QThread::finished, this, &TfrmMain::ItemImportDone);
  connect(worker, &QThread::finished, worker, &QObject::deleteLater);
  importWorker_ = worker;
  worker->start();
}

// Runs when the worker thread ends, also after a cancel. It makes the first item active if there
// is no active one, brings the list back and marks the project modified. The focus goes to the
// window itself so that the arrow keys move the item.
void TfrmMain::ItemImportDone() {
  if (!Layers().ActiveItem()) Layers().SetActiveIndex(0);
  flmLayer->SetAutoRefresh(true);
  flmLayer->show();
  FormManagement().UpdateControls();
  FormManagement().MarkModified();
  activateWindow();
  setFocus();
  emit itemImportDone();
  // Set by closeEvent when the user wanted to close during the import. The close is repeated from
  // the event loop, after this handler is done, and asks about saving as usual because the project
  // has just been marked modified.
  if (std::exchange(closeAfterImport_, false)) QTimer::singleShot(0, this, &QWidget::close);
}

void TfrmMain::btnLayerNewClick() {
  TFileDialogRequest request;
  request.title = QStringLiteral("プロジェクトに追加する画像ファイルを選択してください");
  request.filter = QStringLiteral("画像ファイル(*.jpg *.png *.tif *.gif *.bmp)");
  const QStringList chosen = UserInteraction().OpenFileNames(this, request);
  if (chosen.isEmpty()) return;
  const bool hadItems = Layers().Count() > 0;
  StartItemImport(SortedForImport(chosen, hadItems), hadItems);
}

// Deletes the active item after a question. When the last item goes, the project counts as saved,
// since there is nothing left to write.
void TfrmMain::btnLayerTrashClick() {
  if (Layers().Count() == 0) return;
  if (!AskOkCancel(QStringLiteral("アクティブアイテムを削除します。よろしいですか？"))) return;
  // Looked up after the question, so no pointer to an item is held while the message box runs its
  // own event loop.
  const TLayerItemObject* active = Layers().ActiveItem();
  if (!active) return;
  Layers().Delete(active->Index());
  FormManagement().UpdateControls();
  if (Layers().Count() == 0)
    FormManagement().MarkSaved();
  else
    FormManagement().MarkModified();
}

void TfrmMain::btnLayerTrashAllClick() {
  if (Layers().Count() == 0) return;
  if (!AskOkCancel(QStringLiteral("プロジェクトアイテムを全て削除します。よろしいですか？\n（取り消しは出来ません。再度確認して下さい）")))
    return;
  // Removes the items only. Guides, box, rotation and project path stay, unlike in ResetProject.
  Layers().Clear();
  FormManagement().UpdateControls();
  FormManagement().MarkSaved();
}

void TfrmMain::btnLayerUpClick() {
  const TLayerItemObject* active = Layers().ActiveItem();
  if (!active) return;
  // The second argument is the direction: 0 moves the item up, and 1, in btnLayerDownClick, moves
  // it down.
  Layers().MoveItem(active->Index(), 0);
  FormManagement().MarkModified();
}

void TfrmMain::btnLayerDownClick() {
  const TLayerItemObject* active = Layers().ActiveItem();
  if (!active) return;
  Layers().MoveItem(active->Index(), 1);
  FormManagement().MarkModified();
}

void TfrmMain::btnLayerReverseClick() {
  Layers().Reverse();
  FormManagement().MarkModified();
}

// Turns the collection as a whole to the left. The angle counts in hundredths of a degree, so 9000
// is 90 degrees, and positive values turn counter-clockwise. From 0 this gives 9000, and
// btnLayerRotate2Click then leads back to 0.
void TfrmMain::btnLayerRotate1Click() {
  if (Layers().Count() == 0) return;
  Layers().SetRotation(Layers().GetRotation() + 9000);
  FormManagement().MarkModified();
}

void TfrmMain::btnLayerRotate2Click() {
  if (Layers().Count() == 0) return;
  Layers().SetRotation(Layers().GetRotation() - 9000);
  FormManagement().MarkModified();
}

void TfrmMain::btnAllVisibleClick() {
  // The list's auto refresh is off while the flags change together and must be switched on again
  // afterwards; btnAllUnVisibleClick does the same.
  flmLayer->SetAutoRefresh(false);
  Layers().SetAllMonoTarget(true);
  flmLayer->SetAutoRefresh(true);
}

void TfrmMain::btnAllUnVisibleClick() {
  flmLayer->SetAutoRefresh(false);
  Layers().SetAllMonoTarget(false);
  flmLayer->SetAutoRefresh(true);
}

// Draws WorkBitmap stretched to the size that workArea_ works out. Without items the bitmap is
// first set back to a white 100 by 100 area, so the picture of a deleted item does not stay on the
// screen.
void TfrmMain::pboxMainPaint(QPainter& p) {
  if (Layers().Count() == 0) {
    WorkBitmap.SetSize(100, 100);
    WorkBitmap.FillWhite();
  }
  // Nothing to wrap or scale; the return also keeps a zero width or height out of Fit.
  if (WorkBitmap.Empty()) return;
  // Fit stores the painted size in workArea_ and reports whether it differs from before, so it
  // must run before PaintedWidth and PaintedHeight are read. The result is used after the drawing
  // to tell guides and box.
  const bool areaChanged = workArea_.Fit(pboxMain->width(), pboxMain->height(), WorkBitmap.Width(), WorkBitmap.Height());
  // The image only refers to WorkBitmap's memory and copies nothing, so the bitmap must not be
  // resized before drawImage is done. The stride is passed explicitly, because Qt would otherwise
  // assume its own row alignment.
  const QImage image(WorkBitmap.Data(), WorkBitmap.Width(), WorkBitmap.Height(),
                     static_cast<qsizetype>(WorkBitmap.Stride()), QImage::Format_BGR888);
  // A plain stretch without smoothing: the photo's pixels stay visible for alignment.
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.drawImage(QRect(0, 0, workArea_.PaintedWidth(), workArea_.PaintedHeight()), image);
  if (areaChanged && OnPaintedAreaChanged) OnPaintedAreaChanged(workArea_.PaintedWidth(), workArea_.PaintedHeight());
}

bool TfrmMain::EditingAllowed() const { return !btnPreview->isChecked(); }

// Starts a drag with the left button. The focus moves from any control to the window so that the
// arrow keys work afterwards. workArea_ gets the item's present offset as the starting point and
// decides whether a drag begins; the timer runs only if it does.
void TfrmMain::pboxDragMouseDown(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !EditingAllowed()) return;
  if (QWidget* focused = focusWidget()) focused->clearFocus();
  setFocus();
  const TLayerItemObject* active = Layers().ActiveItem();
  const QPoint at = e->position().toPoint();
  if (workArea_.Press({at.x(), at.y()}, Layers().Count() > 0, active ? active->Offset() : TPoint{})) timDrag->start();
}

// Only records the pointer position. timDragTimer picks up the resulting offset and does the
// rendering.
void TfrmMain::pboxDragMouseMove(QMouseEvent* e) {
  if (!EditingAllowed() || Layers().Count() == 0 || !workArea_.Dragging()) return;
  const QPoint at = e->position().toPoint();
  workArea_.Move({at.x(), at.y()});
}

void TfrmMain::pboxDragMouseUp(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !EditingAllowed() || Layers().Count() == 0) return;
  // True means that the drag has left a position to go back to, so the undo entry is enabled and
  // the project counts as modified. A click without that result changes neither.
  if (workArea_.Release()) {
    WM7->setEnabled(true);
    FormManagement().MarkModified();
  }
  timDrag->stop();
}

// Moves the active item to the latest drag position and shows it. repaint paints at once, whereas
// update would wait until the event loop has dealt with other events.
void TfrmMain::timDragTimer() {
  TLayerItemObject* active = Layers().ActiveItem();
  if (!active) return;
  active->SetOffset(workArea_.DragTargetPosition());
  Layers().Render();
  pboxMain->repaint();
}

// Puts the active item back to where it was before the last drag. There is a single step: TakeUndo
// hands the position out, and the entry is disabled until another drag.
void TfrmMain::WM7Click() {
  TLayerItemObject* active = Layers().ActiveItem();
  if (Layers().Count() == 0 || !active || !workArea_.CanUndo()) return;
  // May be dereferenced without a test, because CanUndo was checked above.
  active->SetOffset(*workArea_.TakeUndo());
  Layers().Render();
  pboxMain->repaint();
  WM7->setEnabled(false);
}

void TfrmMain::tBarNoudoChange() {
  // Turns percent into a fraction: 30 gives 0.3. The divisor must stay a floating-point number, as
  // whole-number division would give 0 for the entire range of 3 to 70.
  Layers().SetMonoDensity(tBarNoudo->value() / 100.0);
  Layers().Render();
  pboxMain->update();
}

// Moves the active item with the arrow keys. It returns true only if the item was moved; on false
// keyPressEvent hands the key to the base class. That happens for other keys, without an active
// item, and when Nudge gives no new position.
bool TfrmMain::FormKeyDown(int key) {
  using Arrow = TWorkAreaModel::Arrow;
  std::optional<Arrow> arrow;
  switch (key) {
    case Qt::Key_Left: arrow = Arrow::Left; break;
    case Qt::Key_Up: arrow = Arrow::Up; break;
    case Qt::Key_Right: arrow = Arrow::Right; break;
    case Qt::Key_Down: arrow = Arrow::Down; break;
    default: return false;
  }
  TLayerItemObject* active = Layers().ActiveItem();
  if (!active) return false;
  const auto moved = workArea_.Nudge(*arrow, Layers().Count() > 0, active->Offset());
  if (!moved) return false;
  active->SetOffset(*moved);
  Layers().Render();
  pboxMain->repaint();
  FormManagement().MarkModified();
  return true;
}

void TfrmMain::keyPressEvent(QKeyEvent* event) {
  // Only while no control of the window has the focus.
  QWidget* focused = focusWidget();
  if ((!focused || focused == this) && FormKeyDown(event->key())) {
    event->accept();
    return;
  }
  QMainWindow::keyPressEvent(event);
}

// Scrolls the item list by one single step per wheel event, whatever the size of the turn. While
// the density slider has the focus the wheel is left to it, and without items there is nothing to
// scroll.
void TfrmMain::FormMouseWheel(bool down) {
  if (Layers().Count() == 0 || tBarNoudo->hasFocus()) return;
  QScrollBar* bar = flmLayer->scrLayerList->verticalScrollBar();
  bar->setValue(bar->value() + (down ? bar->singleStep() : -bar->singleStep()));
}

void TfrmMain::wheelEvent(QWheelEvent* event) {
  const int dy = event->angleDelta().y();
  // A negative value means the wheel was turned towards the user: -120 scrolls the list down one
  // step. Purely sideways movement gives 0 and is skipped.
  if (dy != 0) FormMouseWheel(dy < 0);
  event->ignore();
}

// The guides are laid out on each call, the box only when the size really differs from the last
// one seen.
void TfrmMain::pnlMainCanResize(QSize size) {
  Guides().LayoutAll();
  if (size != lastPanelSize_) Band().Layout(false);
  lastPanelSize_ = size;
}

// Starts pulling a new guide line out of a ruler; it is possible only while guides are visible and
// unlocked. Qt keeps sending the mouse events to the ruler until the button is released, so
// RulerMove and RulerUp go on working when the pointer has left it.
void TfrmMain::RulerDown(QMouseEvent* e, int type, TRulerDrag& drag) {
  if (e->button() != Qt::LeftButton || !Guides().GetVisible() || Guides().GetLocked()) return;
  const QWidget* ruler = type == GuideHorizontal ? static_cast<QWidget*>(shpHoGuide) : shpVerGuide;
  // Guides are placed in panel coordinates, while the event counts from the ruler's corner. With
  // the horizontal ruler at y = 3, a press at 10 becomes 13.
  const QPoint at = ruler->mapToParent(e->position().toPoint());
  drag.guide = Guides().AddAtPosition(type, type == GuideHorizontal ? at.y() : at.x());
  // No guide was created, so drag stays inactive and the following moves and the release are
  // ignored.
  if (!drag.guide) return;
  drag.guide->PressAt(drag.guide->pos());  // as if pressed at its own top-left
  // Kept in the ruler's own coordinates, as the positions in RulerMove are. Only differences are
  // used there, so the ruler's place in the panel cancels out.
  drag.last = type == GuideHorizontal ? e->position().toPoint().y() : e->position().toPoint().x();
  drag.active = true;
  pnlMain->setCursor(type == GuideHorizontal ? Qt::SplitVCursor : Qt::SplitHCursor);
}

// Moves the guide by the distance since the last event, along one axis: y for a horizontal guide,
// x for a vertical one. If last is 10 and the pointer is now at 14, the guide moves by 4 and last
// becomes 14.
void TfrmMain::RulerMove(QMouseEvent* e, int type, TRulerDrag& drag) {
  if (!drag.active || !drag.guide || !Guides().GetVisible() || Guides().GetLocked()) return;
  const int now = type == GuideHorizontal ? e->position().toPoint().y() : e->position().toPoint().x();
  const QPoint by = type == GuideHorizontal ? QPoint(0, now - drag.last) : QPoint(now - drag.last, 0);
  drag.guide->MoveTo(drag.guide->pos() + by);
  drag.last = now;
}

void TfrmMain::RulerUp(QMouseEvent* e, TRulerDrag& drag) {
  if (e->button() != Qt::LeftButton || !drag.active || !Guides().GetVisible() || Guides().GetLocked()) return;
  drag.active = false;
  pnlMain->unsetCursor();
  // The pointer is taken out of drag before ReleaseAt runs, so the drag state no longer refers to
  // the guide whatever the release does with it.
  if (TGuideShape* guide = std::exchange(drag.guide, nullptr)) guide->ReleaseAt();
}

// The two rulers share the code above but keep separate drag states, hoRuler_ and verRuler_.
void TfrmMain::shpHoGuideMouseDown(QMouseEvent* e) { RulerDown(e, GuideHorizontal, hoRuler_); }
void TfrmMain::shpHoGuideMouseMove(QMouseEvent* e) { RulerMove(e, GuideHorizontal, hoRuler_); }
void TfrmMain::shpHoGuideMouseUp(QMouseEvent* e) { RulerUp(e, hoRuler_); }
void TfrmMain::shpVerGuideMouseDown(QMouseEvent* e) { RulerDown(e, GuideVertical, verRuler_); }
void TfrmMain::shpVerGuideMouseMove(QMouseEvent* e) { RulerMove(e, GuideVertical, verRuler_); }
void TfrmMain::shpVerGuideMouseUp(QMouseEvent* e) { RulerUp(e, verRuler_); }

void TfrmMain::btnGuideShowClick() { Guides().SetVisible(btnGuideShow->isChecked()); }

void TfrmMain::WM4Click() { ToggleAndRun(btnGuideShow, &TfrmMain::btnGuideShowClick); }

void TfrmMain::btnGuideLockClick() { Guides().SetLocked(btnGuideLock->isChecked()); }

void TfrmMain::WM5Click() { ToggleAndRun(btnGuideLock, &TfrmMain::btnGuideLockClick); }

void TfrmMain::WM6Click() {
  if (Guides().Count() == 0) return;
  if (AskOkCancel(QStringLiteral("全てのガイドラインを削除します。復旧はできません。よろしいですか？"))) Guides().DeleteAll();
}

void TfrmMain::btnTrimShowClick() { Band().SetVisible(btnTrimShow->isChecked()); }

void TfrmMain::WM2Click() { ToggleAndRun(btnTrimShow, &TfrmMain::btnTrimShowClick); }

void TfrmMain::btnTrimLockClick() { Band().SetLocked(btnTrimLock->isChecked()); }

void TfrmMain::WM3Click() { ToggleAndRun(btnTrimLock, &TfrmMain::btnTrimLockClick); }

// Guides are saved with the project, so a change to them has to bring up the question on closing.
// The same goes for the corners of the box below.
void TfrmMain::GuideChanged() { FormManagement().MarkModified(); }

void TfrmMain::BandChanged() { FormManagement().MarkModified(); }

// Returns true if the window may close. Unsaved work leads to a question: No closes without
// saving, and Cancel keeps the window open.
bool TfrmMain::CloseQuery() {
  if (FormManagement().IsSaved()) return true;
  UserInteraction().Beep();
  const auto answer =
      UserInteraction().Message(this, QStringLiteral("プロジェクトデータが保存されていません。保存しますか？"), Confirm,
                                QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  if (answer == QMessageBox::Yes) {
    btnSaveClick();
    // btnSaveClick returns nothing, so the saved mark tells how it went. After a cancelled file
    // dialog or a failed write the window stays open and the data is kept.
    return FormManagement().IsSaved();
  }
  return answer == QMessageBox::No;
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  // The import works on this window's collection: stop it first, close when it has ended.
  if (auto* worker = qobject_cast<TPrjItemLoadThread*>(importWorker_.data()); worker && worker->isRunning()) {
    // The window does not wait here, which would block it. The event is refused, and
    // ItemImportDone closes the window again when the thread has ended.
    worker->Cancel();
    closeAfterImport_ = true;
    event->ignore();
    return;
  }
  if (CloseQuery())
    event->accept();
  else
    event->ignore();
}

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Show events can come again, for instance after the window was hidden. The steps below belong
  // to the first showing only.
  if (shownOnce_) return;
  shownOnce_ = true;
  CheckMobileTools();
  // After the window is on screen, so that the question has an owner to sit over.
  QTimer::singleShot(0, this, &TfrmMain::ShowFirstRunWelcome);
}

void TfrmMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // This event also arrives when the window loses activation, hence the second test.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* event) {
  // Without this acceptance Qt would not deliver the drop to dropEvent. Text and other data
  // without URLs are refused.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

// Keeps the URLs that name local files, so that links dragged from a browser are left out. An
// empty result is harmless, as FilesDropped returns at once.
void TfrmMain::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  event->acceptProposedAction();
  FilesDropped(paths);
}

}  // namespace kav
