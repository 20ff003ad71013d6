/*
 * Turns a folder of installed themes into a choice of design, output folder and options, which the
 * caller reads from Result() after the dialog closes. Choosing a theme rebuilds the tiles and
 * drops the selection; choosing a tile sets the selection, enables the create button and moves the
 * preview. The preview address lives in previewUrl_ apart from the browser view, because the view
 * exists only between show and hide. Restoring saved choices takes the same path as clicking, in
 * the order options, theme, design.
 */
#include "editor/export/ui/ufrmTemplate.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLibrary>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QVBoxLayout>
#include <unistd.h>

#include <utility>

#include "desktop/ui/UserInteraction.h"
#include "common/appUtil.h"
#include "editor/export/DesignExport.h"
#include "editor/export/ui/browser/PagePreview.h"
#include "editor/export/ui/uflmDesignItem.h"

namespace kav {

namespace {

// Paths here are built by plain concatenation, so each folder must end in a slash before a name is
// added to it.
QString WithSeparator(const QString& folder) { return folder.endsWith('/') ? folder : folder + '/'; }

}  // namespace

TfrmTemplate::TfrmTemplate(QWidget* owner, const QString& templateDir, bool embeddedBrowser)
    : QDialog(owner), templateDir_(WithSeparator(templateDir)), lastOutputFolder_(QDir::homePath()),
      embeddedBrowser_(embeddedBrowser) {
  setObjectName("frmTemplate");
  setWindowTitle(QStringLiteral("テンプレートデザインの選択"));
  resize(642, 416);
  setMinimumSize(550, 400);

  auto* themeGroup = new QGroupBox(QStringLiteral("テーマを選択"), this);
  lboxTheme = new QListWidget(themeGroup);
  lboxTheme->setObjectName("lboxTheme");
  lboxTheme->setToolTip(QStringLiteral("デザインテーマを選択"));
  (new QVBoxLayout(themeGroup))->addWidget(lboxTheme);
  // The tiles follow the current theme however it is chosen: click, keys or restore.
  connect(lboxTheme, &QListWidget::currentRowChanged, this, [this] { lboxThemeClick(); });

  auto* designGroup = new QGroupBox(QStringLiteral("デザインを選択"), this);
  sboxDesignList = new QScrollArea(designGroup);
  sboxDesignList->setObjectName("sboxDesignList");
  sboxDesignList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  sboxDesignList->setFocusPolicy(Qt::StrongFocus);
  // The horizontal bar is switched off, so the width has to hold a full tile with the vertical bar
  // beside it.
  sboxDesignList->setFixedWidth(TflmDesignIem::TileWidth + sboxDesignList->verticalScrollBar()->sizeHint().width() + 4);
  tileBox_ = new QWidget;
  tileBox_->setAutoFillBackground(true);
  sboxDesignList->setWidget(tileBox_);
  sboxDesignList->verticalScrollBar()->setSingleStep(TflmDesignIem::TileHeight / 3);
  (new QVBoxLayout(designGroup))->addWidget(sboxDesignList);

  auto* previewGroup = new QGroupBox(QStringLiteral("デザイン プレビュー"), this);
  // The browser engine starts when the dialog is first shown, not with the editor.
  wBrows = new QWidget(previewGroup);
  wBrows->setObjectName("wBrows");
  auto* browserLayout = new QVBoxLayout(wBrows);
  browserLayout->setContentsMargins(0, 0, 0, 0);
  if (!embeddedBrowser_) {
    pageName_ = new QLabel(wBrows);
    pageName_->setWordWrap(true);
    browserLayout->addWidget(pageName_);
  }
  (new QVBoxLayout(previewGroup))->addWidget(wBrows);

  chkAfterOpen = new QCheckBox(QStringLiteral("データ作成後ブラウザで開く"), this);
  chkAfterOpen->setObjectName("chkAfterOpen");
  chkAfterOpen->setChecked(true);
  chkUseHelp = new QCheckBox(QStringLiteral("ビューワーで操作ヘルプ機能を使う"), this);
  chkUseHelp->setObjectName("chkUseHelp");
  chkUseHelp->setChecked(true);
  // Deep zoom: every frame again as tiles up to this width, fetched only where the viewer zooms.
  chkZoom = new QCheckBox(QStringLiteral("拡大用の高解像度タイルも書き出す　幅(&Z)"), this);
  chkZoom->setObjectName("chkZoom");
  edtZoomWidth = new TSpinEdit(1000, 8000, 500, 3000, this);
  edtZoomWidth->setObjectName("edtZoomWidth");
  // Matches the unticked chkZoom; from here on the toggled signal keeps the two in step.
  edtZoomWidth->setEnabled(false);
  connect(chkZoom, &QCheckBox::toggled, edtZoomWidth, &QWidget::setEnabled);
  btnCreate = new QPushButton(QStringLiteral("このデザインで作成"), this);
  btnCreate->setObjectName("btnCreate");
  btnCreate->setDefault(true);
  btnCreate->setEnabled(false);
  btnCencel = new QPushButton(QStringLiteral("キャンセル"), this);
  btnCencel->setObjectName("btnCencel");
  connect(btnCreate, &QPushButton::clicked, this, [this] { btnCreateClick(); });
  connect(btnCencel, &QPushButton::clicked, this, [this] { btnCencelClick(); });
  statusBar = new QStatusBar(this);
  statusBar->setSizeGripEnabled(true);

  auto* left = new QVBoxLayout;
  left->addWidget(themeGroup, 1);
  left->addWidget(designGroup, 3);
  auto* right = new QVBoxLayout;
  right->addWidget(previewGroup, 1);
  right->addWidget(chkAfterOpen);
  right->addWidget(chkUseHelp);
  auto* zoomRow = new QHBoxLayout;
  zoomRow->addWidget(chkZoom);
  zoomRow->addWidget(edtZoomWidth);
  zoomRow->addWidget(new QLabel(QStringLiteral("ピクセルまで"), this));
  zoomRow->addStretch();
  right->addLayout(zoomRow);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnCreate);
  buttons->addWidget(btnCencel);
  right->addLayout(buttons);
  auto* columns = new QHBoxLayout;
  columns->addLayout(left);
  columns->addLayout(right, 1);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(8, 8, 8, 0);
  outer->addLayout(columns, 1);
  outer->addWidget(statusBar);

  // Runs after the widgets are made, since the calls from here on use the list, the tile box and
  // the create button. With no themes installed, this default page is what stays in the pane.
  ShowDefaultPreview();
  for (const std::string& theme : ListThemes(templateDir_.toStdString())) lboxTheme->addItem(QString::fromStdString(theme));
  ClearTiles();
  if (lboxTheme->count() > 0) {
    lboxTheme->setCurrentRow(0);
    lboxThemeClick();
  }
}

TfrmTemplate::~TfrmTemplate() = default;

void TfrmTemplate::PrepareBrowserEngine() {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  auto byDefault = [](const char* name, const char* value) {
    // A variable that is set but empty counts as set and is kept.
    if (!qEnvironmentVariableIsSet(name)) qputenv(name, value);
  };
  byDefault("QT_XCB_GL_INTEGRATION", "none");
  byDefault("QT_QUICK_BACKEND", "software");
  byDefault("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
  if (::geteuid() == 0) byDefault("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

void TfrmTemplate::showEvent(QShowEvent* event) {
  // Each showing starts with an empty result, so cancelling cannot hand back the choice of an
  // earlier one.
  result_ = {};
  // Centres over the owner once; later shows, and a place restored through SetPlaced, keep their
  // position. An owner of 1000 x 800 at (100, 50) has its centre at (599, 449), and a 642 x 416
  // dialog has its own at (320, 207), so it moves to (279, 242).
  if (!placed_) {
    placed_ = true;
    if (QWidget* owner = parentWidget()) move(owner->geometry().center() - rect().center());
  }
  wasShown_ = true;
  // hideEvent clears view_, so each show makes a new view, and a module that failed to load is
  // tried again.
  if (embeddedBrowser_ && !view_) {
    view_ = CreatePagePreview(wBrows);
    if (view_) {
      wBrows->layout()->addWidget(view_);
      // Catches up with whatever Navigate recorded while there was no view.
      if (!previewUrl_.isEmpty()) view_->setProperty("url", previewUrl_);
    }
  }
  QDialog::showEvent(event);
}

// Returns the view made by the module, or null after putting the loader's message in a label in
// the pane. The label is made at most once and reused by later failures. The parent needs a layout
// already, as the label is added to it.
QWidget* TfrmTemplate::CreatePagePreview(QWidget* parent) {
  // The module stays loaded once it was: the engine cannot leave a process.
  static QLibrary module(QString::fromStdString((GetExeDir() / KavPagePreviewModule).string()));
  const auto create = reinterpret_cast<TKavCreatePagePreview>(module.resolve(KavPagePreviewEntry));
  if (!create) {
    if (!pageName_) {
      pageName_ = new QLabel(parent);
      pageName_->setWordWrap(true);
      parent->layout()->addWidget(pageName_);
    }
    pageName_->setText(QStringLiteral("ページのプレビューを表示できません: %1").arg(module.errorString()));
    return nullptr;
  }
  return create(parent);
}

void TfrmTemplate::hideEvent(QHideEvent* event) {
  // The page and its renderer go with the dialog; the next show makes them again.
  delete std::exchange(view_, nullptr);
  QDialog::hideEvent(event);
}

void TfrmTemplate::Notice(const QString& text) {
  if (!isVisible()) return;  // restoring choices before the first show stays silent
  UserInteraction().Message(this, text, QStringLiteral("確認"), QMessageBox::Information, QMessageBox::Ok);
}

// The address is stored even without a view, so a page chosen while the dialog is hidden appears
// at the next show. The view is reached through its property because this code knows it only as a
// QWidget.
void TfrmTemplate::Navigate(const QString& file) {
  previewUrl_ = QUrl::fromLocalFile(file);
  if (view_) view_->setProperty("url", previewUrl_);
  if (pageName_) pageName_->setText(file);
}

// If the default page is missing, the pane keeps the page it had.
void TfrmTemplate::ShowDefaultPreview() {
  const QString page = templateDir_ + "preview/default.html";
  if (QFileInfo::exists(page)) Navigate(page);
}

// Rebuilds the tiles for the current theme, even if that theme is already shown. Without a current
// row, or when the theme's folder is gone, the old tiles and selection stay as they are.
void TfrmTemplate::lboxThemeClick() {
  QListWidgetItem* item = lboxTheme->currentItem();
  if (!item) return;
  const QString themeFolder = templateDir_ + item->text() + '/';
  if (!QFileInfo(themeFolder).isDir()) return;
  const auto designs = ListDesigns(themeFolder.toStdString());
  BuildTiles(themeFolder, designs);
  // BuildTiles has dropped the selection, so the preview goes back from the old design to the
  // default page.
  ShowDefaultPreview();
  if (designs.empty()) Notice(QStringLiteral("テーマの中にデザインがありません (Theme Select)"));
}

// Selection and create button are reset along with the tiles, because selectedIndex_ would
// otherwise point into a list that no longer exists.
void TfrmTemplate::ClearTiles() {
  for (TflmDesignIem* tile : tiles_) delete tile;
  tiles_.clear();
  selectedIndex_ = -1;
  selectedFolder_.clear();
  btnCreate->setEnabled(false);
}

void TfrmTemplate::BuildTiles(const QString& themeFolder, const std::vector<std::string>& designs) {
  tileBox_->hide();
  ClearTiles();
  bool broken = false;
  for (size_t n = 0; n < designs.size(); ++n) {
    const QString name = QString::fromStdString(designs[n]);
    const QString folder = themeFolder + name + '/';
    if (!QFileInfo(folder).isDir() || !QFileInfo::exists(folder + "prev.jpg")) {
      // Stops at the first incomplete design instead of skipping it. The tiles made so far remain
      // usable, and a tile's index stays equal to its place in tiles_, which SelectDesign relies
      // on.
      broken = true;
      break;
    }
    auto* tile = new TflmDesignIem(tileBox_);
    tile->setObjectName(QStringLiteral("item%1").arg(n));
    tile->lblCaption->setText(name);
    tile->SetIndex(static_cast<int>(n));
    tile->Folder = folder;
    tile->OnSelect = [this](TflmDesignIem& t) { SelectTile(t); };
    // Tiles are placed by hand, without a layout: tile 2 sits at y = 2 * 108 = 216.
    tile->move(0, static_cast<int>(n) * TflmDesignIem::TileHeight);
    tile->SetPicture(folder + "prev.jpg");
    tile->show();
    tiles_.push_back(tile);
  }
  // The scroll range follows from this size: five tiles make a box of 227 x 540.
  tileBox_->resize(TflmDesignIem::TileWidth, static_cast<int>(tiles_.size()) * TflmDesignIem::TileHeight);
  tileBox_->show();
  if (broken) Notice(QStringLiteral("テーマ又はテーマファイルが正しくインストールされていません (Update List)"));
}

// Both a press on a tile and SelectDesign end here, so this is the one place where a selection is
// made.
void TfrmTemplate::SelectTile(TflmDesignIem& tile) {
  for (TflmDesignIem* t : tiles_) t->SetSelected(t == &tile);
  selectedIndex_ = tile.Index();
  selectedFolder_ = tile.Folder;
  std::string error;
  // Used only if projectFrames_ names an existing file. CopyDesign stands last in the condition,
  // so nothing is written before that is known, and if it fails the design's own sample page is
  // shown instead.
  const QString own = QFileInfo(projectFrames_).absolutePath();
  // The design's page set beside the project's frames, as an export would write it.
  if (!projectFrames_.isEmpty() && QFileInfo(projectFrames_).isFile() &&
      CopyDesign(tile.Folder.toStdString(), own.toStdString(), Choices().useHelp, error))
    Navigate(own + "/kavzoom.html");
  else
    Navigate(tile.Folder + "prev.html");
  btnCreate->setEnabled(true);
  sboxDesignList->setFocus();
  // Matters for a restored selection, whose tile may lie outside the visible part of the list.
  sboxDesignList->ensureWidgetVisible(&tile);
}

// Takes an index from saved choices as well, so -1 for no selection and an index beyond the
// current theme's designs are ignored.
void TfrmTemplate::SelectDesign(int index) {
  if (index < 0 || index >= static_cast<int>(tiles_.size())) return;
  SelectTile(*tiles_[static_cast<size_t>(index)]);
}

void TfrmTemplate::btnCreateClick() {
  // Cleared first, so every early return below leaves an empty output.
  result_ = {};
  if (selectedIndex_ < 0) return;
  const QString chosen =
      UserInteraction().BrowseForFolder(this, QStringLiteral("出力先フォルダを選択してください"), lastOutputFolder_, 0, 0);
  if (chosen.isEmpty()) return;  // the dialog stays open with its selection
  // Remembered before the check below, so after a refusal the chooser opens at the refused folder
  // again.
  lastOutputFolder_ = chosen;
  const QString output = WithSeparator(chosen);
  // The installed designs are never written over, this one's or another's.
  if (IsSameFolder(output.toStdString(), selectedFolder_.toStdString()) ||
      IsInsideFolder(output.toStdString(), templateDir_.toStdString())) {
    UserInteraction().Beep();
    UserInteraction().Message(this,
                              QStringLiteral("デザインのフォルダーには書き出せません。別のフォルダーを選んでください。\n%1")
                                  .arg(chosen),
                              QStringLiteral("確認"), QMessageBox::Warning, QMessageBox::Ok);
    return;
  }
  // The page set is written by the export once the width is chosen and the frames are made.
  result_ = {selectedFolder_, output, chkUseHelp->isChecked(), chkAfterOpen->isChecked(),
             chkZoom->isChecked() ? edtZoomWidth->Value() : 0};
  // Closing leaves result_ alone; it holds until the next show or the next press of the create
  // button.
  accept();
}

// With no current theme the row is -1 and the name empty. SelectTile also calls this to learn the
// help option.
TTemplateChoices TfrmTemplate::Choices() const {
  const QListWidgetItem* theme = lboxTheme->currentItem();
  return {chkAfterOpen->isChecked(), chkUseHelp->isChecked(), lboxTheme->currentRow(), selectedIndex_,
          theme ? theme->text().toStdString() : std::string()};
}

// The order matters: the help option must be set before SelectDesign, which may copy the page set
// with it, and the theme must be in place before the design, since building its tiles drops any
// selection.
void TfrmTemplate::ApplyChoices(const TTemplateChoices& choices) {
  chkUseHelp->setChecked(choices.useHelp);
  chkAfterOpen->setChecked(choices.afterOpen);
  // The name wins over the row number. If a theme saved at row 2 has moved to row 3 because
  // another was installed, it is still found; the row serves only when the name is empty or
  // unknown.
  const auto byName = lboxTheme->findItems(QString::fromStdString(choices.selectThemeName), Qt::MatchExactly);
  if (!choices.selectThemeName.empty() && !byName.isEmpty())
    lboxTheme->setCurrentItem(byName.first());
  else if (choices.selectTheme >= 0 && choices.selectTheme < lboxTheme->count())
    lboxTheme->setCurrentRow(choices.selectTheme);
  // Setting the row that is already current sends no signal, so the tiles are rebuilt explicitly
  // here.
  lboxThemeClick();
  SelectDesign(choices.selectItem);
}

}  // namespace kav
