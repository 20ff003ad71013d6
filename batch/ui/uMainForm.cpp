/*
 * The main window: it collects picture files, shows a preview, takes the size and output settings,
 * and starts the conversion. Files chosen or dropped both end in AddFiles, and the list widget
 * itself is the store from which btnGoClick takes the names. btnGoClick checks the input, asks for
 * consent, hides the window and starts a TPixlotteThread through conversion_; imgRsizeThreadDone
 * then reports the result and shows the window again. The settings are loaded in the constructor
 * and saved in the destructor, and lastOutputFolder_ carries the folder between the two.
 */
#include "batch/ui/uMainForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "batch/ui/PixlotteThread.h"
#include "batch/ui/uAbortWindow.h"
#include "common/ImageKit7.h"
#include "common/appUtil.h"
#include "desktop/ui/Resources.h"
#include "desktop/ui/SpinEdit.h"
#include "desktop/ui/UserInteraction.h"
#include "desktop/ui/appUtilGui.h"

namespace kav {

namespace {

// Shared by the label, the blank pixmap and PreviewRect, which must agree for the picture to fill
// its frame.
constexpr int PreviewWidth = 174, PreviewHeight = 131;

QPixmap SampleIllustration() {
  // Our own sketch: a picture frame shrinking to a smaller one, with an arrow.
  QPixmap pixmap(150, 90);
  pixmap.fill(Qt::white);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x3A, 0x6E, 0xA5), 2));
  p.setBrush(QColor(0xDD, 0xE8, 0xF4));
  p.drawRect(8, 10, 70, 60);
  p.drawRect(104, 30, 36, 31);
  // The solid brush is for the arrowhead; the line before it is drawn with the pen alone.
  p.setBrush(QColor(0x3A, 0x6E, 0xA5));
  p.drawLine(82, 45, 96, 45);
  p.drawPolygon(QPolygon({QPoint(96, 40), QPoint(102, 45), QPoint(96, 50)}));
  return pixmap;
}

}  // namespace

TfrmMainPixlotte::TfrmMainPixlotte(QWidget* parent) : QMainWindow(parent) {
  setObjectName("frmMainPixlotte");
  EnsureResources();
  setWindowTitle(QStringLiteral("画像ファイル一括変換ツール"));
  // Has to come before the enabling below and before ApplySettings, as both use the widgets made
  // here.
  BuildUi();
  frmAbort = new TfrmAbortWindow(this);
  setAcceptDrops(true);
  // An empty list is disabled together with its delete button. AddFiles enables both, and deleting
  // the last entry disables them again.
  lboxSelectFile->setEnabled(false);
  btnFileSelectDelete->setEnabled(false);
  TIniFile ini;
  std::string error;
  const auto path = PixlotteSettingsPath();
  if (!path.empty()) ini.LoadFromFile(path, error);  // none yet: the defaults
  // Called even when nothing was loaded: an empty ini object gives the default of each setting.
  ApplySettings(ReadPixlotteSettings(ini));
}

TfrmMainPixlotte::~TfrmMainPixlotte() {
  if (TPixlotteThread* worker = Worker()) {
    // The worker holds a pointer to this window, so the run has to end before the window goes.
    // With the cancel asked for first, Run leaves its loop at the next file instead of going
    // through the whole list.
    worker->RequestCancel();
    conversion_.Drain();
  }
  const auto path = PixlotteSettingsPath();
  if (path.empty()) return;
  TIniFile ini;
  std::string error;
  // Loaded before the values are set, so that entries which WritePixlotteSettings does not know
  // are carried over.
  ini.LoadFromFile(path, error);
  // The child widgets still exist at this point; QWidget's own destructor deletes them later, so
  // their values can be read here.
  WritePixlotteSettings(ini, CurrentSettings());
  ini.SaveToFile(path, error);
}

// Creates the menus and widgets and connects them to their handlers. Stored values are not read
// here; ApplySettings puts them in afterwards, and the starting states set here hold until then.
void TfrmMainPixlotte::BuildUi() {
  setMinimumSize(580, 580);
  resize(572, 526 + 40);
  auto* file = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
  M_FileSelect = file->addAction(QStringLiteral("処理対象ファイル選択(&O)"), QKeySequence(Qt::CTRL | Qt::Key_O), this,
                                 &TfrmMainPixlotte::btnFileSelectClick);
  M_FolderSelect = file->addAction(QStringLiteral("出力先フォルダ選択(&E)"), QKeySequence(Qt::CTRL | Qt::Key_E), this,
                                   &TfrmMainPixlotte::btnFolderSelectClick);
  M_Go = file->addAction(QStringLiteral("変換実行(&G)"), QKeySequence(Qt::CTRL | Qt::Key_G), this,
                         &TfrmMainPixlotte::btnGoClick);
  // The menu entry and btnGo are switched as a pair. Both wait for an output folder, which comes
  // from ApplySettings or btnFolderSelectClick.
  M_Go->setEnabled(false);
  file->addSeparator();
  M_Close = file->addAction(QStringLiteral("終了(&Q)"), QKeySequence(Qt::CTRL | Qt::Key_Q), this,
                            &TfrmMainPixlotte::btnCloseClick);
  auto* app = menuBar()->addMenu(QStringLiteral("アプリケーション(&O)"));
  N5 = app->addAction(QStringLiteral("このアプリケーションついて(&A)"), this, &TfrmMainPixlotte::N5Click);
  // The first element spells out std::pair and so fixes the type; the braced ones after it are
  // converted to that.
  for (auto [a, n] : {std::pair{M_FileSelect, "M_FileSelect"}, {M_FolderSelect, "M_FolderSelect"},
                      {M_Go, "M_Go"}, {M_Close, "M_Close"}, {N5, "N5"}})
    a->setObjectName(n);

  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  auto* top = new QHBoxLayout();
  auto* filesBox = new QGroupBox(QStringLiteral("処理対象ファイル"), central);
  auto* filesColumn = new QVBoxLayout(filesBox);
  lboxSelectFile = new QListWidget(filesBox);
  lboxSelectFile->setObjectName("lboxSelectFile");
  lboxSelectFile->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lboxSelectFile->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Lets eventFilter see the list's key presses, which is how the Delete key removes entries.
  lboxSelectFile->installEventFilter(this);
  // With this policy Qt builds the right-click menu from the widget's own actions, so adding N1 to
  // the list is enough.
  lboxSelectFile->setContextMenuPolicy(Qt::ActionsContextMenu);
  N1 = new QAction(QStringLiteral("リストから削除(&D)"), lboxSelectFile);
  N1->setObjectName("N1");
  lboxSelectFile->addAction(N1);
  connect(N1, &QAction::triggered, this, &TfrmMainPixlotte::btnFileSelectDeleteClick);
  connect(lboxSelectFile, &QListWidget::itemClicked, this, &TfrmMainPixlotte::lboxSelectFileClick);
  btnFileSelectDelete = new QPushButton(QStringLiteral("リストから削除"), filesBox);
  btnFileSelectDelete->setObjectName("btnFileSelectDelete");
  btnFileSelect = new QPushButton(QStringLiteral("処理対象ファイル選択"), filesBox);
  btnFileSelect->setObjectName("btnFileSelect");
  connect(btnFileSelectDelete, &QPushButton::clicked, this, &TfrmMainPixlotte::btnFileSelectDeleteClick);
  connect(btnFileSelect, &QPushButton::clicked, this, &TfrmMainPixlotte::btnFileSelectClick);
  filesColumn->addWidget(lboxSelectFile, 1);
  auto* fileButtons = new QHBoxLayout();
  fileButtons->addWidget(btnFileSelectDelete);
  fileButtons->addStretch();
  fileButtons->addWidget(btnFileSelect);
  filesColumn->addLayout(fileButtons);
  top->addWidget(filesBox, 1);

  auto* previewBox = new QGroupBox(QStringLiteral("選択ファイル　プレビュー"), central);
  auto* previewColumn = new QVBoxLayout(previewBox);
  imgFilePreview = new QLabel(previewBox);
  imgFilePreview->setObjectName("imgFilePreview");
  // Fixed, so that the layout cannot stretch the label away from the box that PreviewRect is
  // given.
  imgFilePreview->setFixedSize(PreviewWidth, PreviewHeight);
  imgFilePreview->setFrameShape(QFrame::StyledPanel);
  previewColumn->addWidget(imgFilePreview);
  previewColumn->addWidget(new QLabel(QStringLiteral("現在のサイズ"), previewBox));
  lblImgResolution = new QLabel(previewBox);
  lblImgResolution->setObjectName("lblImgResolution");
  previewColumn->addWidget(lblImgResolution);
  previewColumn->addStretch();
  top->addWidget(previewBox);
  column->addLayout(top, 1);

  auto* tabs = new QTabWidget(central);
  auto* page = new QWidget(tabs);
  auto* pageRow = new QHBoxLayout(page);
  imgSampleImage = new QLabel(page);
  imgSampleImage->setObjectName("imgSampleImage");
  imgSampleImage->setPixmap(SampleIllustration());
  pageRow->addWidget(imgSampleImage);
  auto* settings = new QVBoxLayout();
  auto* fit = new QHBoxLayout();
  rbtnImgWidth = new QRadioButton(QStringLiteral("幅"), page);
  rbtnImgWidth->setObjectName("rbtnImgWidth");
  rbtnImgHeight = new QRadioButton(QStringLiteral("高さ"), page);
  rbtnImgHeight->setObjectName("rbtnImgHeight");
  // Radio buttons with the same parent exclude each other, so checking one clears the other. That
  // is why ApplySettings checks a single button and CurrentSettings asks rbtnImgWidth alone.
  rbtnImgWidth->setChecked(true);
  fit->addWidget(rbtnImgWidth);
  fit->addWidget(rbtnImgHeight);
  fit->addStretch();
  settings->addLayout(fit);
  settings->addWidget(new QLabel(QStringLiteral("変換後サイズ （10～4000ピクセル)"), page));
  seditChangeValue = new TSpinEdit(10, 4000, 100, 1000, page);
  seditChangeValue->setObjectName("seditChangeValue");
  seditChangeValue->setFixedWidth(90);
  // Leaving the field tidies the typed text, and Enter tidies it and then starts the conversion.
  seditChangeValue->OnLeave = [this] { seditChangeValueExit(); };
  seditChangeValue->OnEnter = [this] { seditChangeValueKeyDown(); };
  auto* sizeRow = new QHBoxLayout();
  sizeRow->addWidget(seditChangeValue);
  sizeRow->addSpacing(16);
  sizeRow->addWidget(new QLabel(QStringLiteral("画質（JPEG・WebP、1～100）"), page));
  seditQuality = new TSpinEdit(1, 100, 5, TImageChange::DefaultQuality, page);
  seditQuality->setObjectName("seditQuality");
  seditQuality->setFixedWidth(70);
  sizeRow->addWidget(seditQuality);
  sizeRow->addStretch();
  settings->addLayout(sizeRow);
  cboxSizeGoCheck = new QCheckBox(QStringLiteral("変換後サイズが元のサイズより大きい場合に処理しない"), page);
  cboxSizeGoCheck->setObjectName("cboxSizeGoCheck");
  settings->addWidget(cboxSizeGoCheck);
  pageRow->addLayout(settings, 1);
  tabs->addTab(page, QStringLiteral("画像リサイズ設定"));
  column->addWidget(tabs);

  auto* outBox = new QGroupBox(QStringLiteral("処理後　出力先フォルダ"), central);
  auto* outColumn = new QVBoxLayout(outBox);
  auto* outRow = new QHBoxLayout();
  edtSaveFolder = new QLineEdit(outBox);
  edtSaveFolder->setObjectName("edtSaveFolder");
  // The text comes from the folder dialog or the stored settings, never from typing.
  edtSaveFolder->setReadOnly(true);
  btnFolderSelect = new QPushButton(QStringLiteral("フォルダ選択"), outBox);
  btnFolderSelect->setObjectName("btnFolderSelect");
  connect(btnFolderSelect, &QPushButton::clicked, this, &TfrmMainPixlotte::btnFolderSelectClick);
  outRow->addWidget(edtSaveFolder, 1);
  outRow->addWidget(btnFolderSelect);
  outColumn->addLayout(outRow);
  cboxSaveOver = new QCheckBox(QStringLiteral("同じ名前のファイルが存在する場合に上書き保存する"), outBox);
  cboxSaveOver->setObjectName("cboxSaveOver");
  outColumn->addWidget(cboxSaveOver);
  column->addWidget(outBox);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  btnGo = new QPushButton(QStringLiteral("変換実行"), central);
  btnGo->setObjectName("btnGo");
  btnGo->setEnabled(false);
  btnClose = new QPushButton(QStringLiteral("終了"), central);
  btnClose->setObjectName("btnClose");
  btnClose->setShortcut(QKeySequence(Qt::Key_Escape));
  connect(btnGo, &QPushButton::clicked, this, &TfrmMainPixlotte::btnGoClick);
  connect(btnClose, &QPushButton::clicked, this, &TfrmMainPixlotte::btnCloseClick);
  buttons->addWidget(btnGo);
  buttons->addWidget(btnClose);
  column->addLayout(buttons);
  setCentralWidget(central);
  statusBar()->setObjectName("sbarMain");
}

void TfrmMainPixlotte::ApplySettings(const TPixlotteSettings& s) {
  // Each value is applied by itself, and one that is not above 0 leaves the present one: left 200
  // with top -1 moves to x = 200 and keeps y.
  if (s.left > 0 || s.top > 0) move(s.left > 0 ? s.left : x(), s.top > 0 ? s.top : y());
  if (s.width > 0 || s.height > 0) resize(s.width > 0 ? s.width : width(), s.height > 0 ? s.height : height());
  // The stored scale was read without a range check, so a value such as 99999 becomes 4000 here.
  seditChangeValue->SetValue(std::clamp(s.scale, 10, 4000));
  cboxSaveOver->setChecked(s.saveOver);
  (s.fitWidth ? rbtnImgWidth : rbtnImgHeight)->setChecked(true);
  cboxSizeGoCheck->setChecked(s.skipEnlarging);
  seditQuality->SetValue(std::clamp(s.quality, 1, 100));
  // Remembered even if the folder is not there now. CurrentSettings then writes it back, and it
  // can be offered again once the folder returns.
  lastOutputFolder_ = QString::fromStdString(s.outputFolder);
  // The folder of the last run stands ready while it is there.
  if (!lastOutputFolder_.isEmpty() && QFileInfo(lastOutputFolder_).isDir()) {
    edtSaveFolder->setText(lastOutputFolder_);
    btnGo->setEnabled(true);
    M_Go->setEnabled(true);
  }
}

TPixlotteSettings TfrmMainPixlotte::CurrentSettings() const {
  TPixlotteSettings s;
  s.top = y();
  s.left = x();
  s.width = width();
  s.height = height();
  // Read through NormaliseSize because the window may close while the field still holds unfinished
  // text.
  s.scale = NormaliseSize(seditChangeValue->text().toStdString());
  s.saveOver = cboxSaveOver->isChecked();
  s.fitWidth = rbtnImgWidth->isChecked();
  s.skipEnlarging = cboxSizeGoCheck->isChecked();
  s.quality = seditQuality->Value();
  // Taken from the member and not from the text field, which stays empty when the remembered
  // folder was missing at the start.
  s.outputFolder = lastOutputFolder_.toStdString();
  return s;
}

// Adds files under the list's same-name rule and previews the first entry. The widget's texts are
// copied into a plain list, the rule is applied there, and the new entries are copied back.
void TfrmMainPixlotte::AddFiles(const QStringList& paths) {
  std::vector<std::string> list;
  for (int i = 0; i < lboxSelectFile->count(); ++i) list.push_back(lboxSelectFile->item(i)->text().toStdString());
  // The namespace function appends and never reorders, so the entries from this index on are the
  // new ones.
  const size_t before = list.size();
  std::vector<std::string> added;
  for (const QString& p : paths) added.push_back(p.toStdString());
  // The qualifier is needed, because inside the class the plain name finds this member function.
  const int rejected = kav::AddFiles(list, added);
  for (size_t i = before; i < list.size(); ++i) lboxSelectFile->addItem(QString::fromStdString(list[i]));
  if (rejected > 0)
    UserInteraction().Message(
        this,
        QStringLiteral("登録できないファイルが%1個ありました。同じ名前のファイルは登録できません。").arg(rejected),
        QStringLiteral("確認"), QMessageBox::Information, QMessageBox::Ok);
  // Without entries there is no first row, and the item(0) used below would be null.
  if (lboxSelectFile->count() == 0) return;
  lboxSelectFile->clearSelection();
  lboxSelectFile->setEnabled(true);
  btnFileSelectDelete->setEnabled(true);
  // Goes to the first entry even when files were added behind existing ones, so the selection and
  // the preview agree.
  lboxSelectFile->setCurrentRow(0);
  imagePreview(lboxSelectFile->item(0)->text());
}

void TfrmMainPixlotte::ClearPreview() {
  QPixmap blank(PreviewWidth, PreviewHeight);
  blank.fill(palette().color(QPalette::Window));
  imgFilePreview->setPixmap(blank);
}

// Shows the size and a small picture of one file. For a path that is no longer a file, or whose
// type is not recognised, it returns early and the preview stays as it was.
void TfrmMainPixlotte::imagePreview(const QString& path) {
  ImageFileInfo info;
  if (!QFileInfo(path).isFile() || !IKFileType(path.toStdString(), info)) return;
  // Upright by the photo's EXIF orientation, as the conversion writes it.
  lblImgResolution->setText(QStringLiteral("幅%1 × 高さ%2").arg(info.UprightWidth()).arg(info.UprightHeight()));
  // A 3000 × 4000 portrait is bound by the height: 131 * 3000 / 4000 = 98.25 gives 98, centred at
  // left 38, so the rectangle is {38, 0, 136, 131} and the thumbnail is asked for at 98 × 131.
  const TFitRect r = PreviewRect(PreviewWidth, PreviewHeight, info.UprightWidth(), info.UprightHeight());
  // Decoded no larger than drawn: a big photo previews quickly.
  const IKImage picture = IKFileThumbnail(path.toStdString(), r.right - r.left, r.bottom - r.top);
  if (picture.Empty()) return;
  const Bitmap24 bmp = IKBitmapFromDib(picture);
  QPixmap pixmap(PreviewWidth, PreviewHeight);
  // Fills the margins beside or above the picture with the window's colour; a new QPixmap has
  // undefined contents.
  pixmap.fill(palette().color(QPalette::Window));
  QPainter p(&pixmap);
  // QImage uses the bitmap's memory without copying it, so `bmp` has to live until the drawing is
  // done. The stride is passed along because rows may be longer than three bytes per pixel, and
  // the format names blue as the first byte.
  p.drawImage(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top),
              QImage(bmp.Data(), bmp.Width(), bmp.Height(), static_cast<qsizetype>(bmp.Stride()), QImage::Format_BGR888));
  // The painter has to let go of the pixmap before the pixmap is handed to the label.
  p.end();
  imgFilePreview->setPixmap(pixmap);
}

void TfrmMainPixlotte::btnFileSelectClick() {
  TFileDialogRequest request;
  request.filter = QStringLiteral(
      "JPEG (*.jpg *.jpeg);;GIF (*.gif);;TIF (*.tif);;PNG (*.png);;Bitmap (*.bmp);;WebP (*.webp)");
  const QStringList chosen = UserInteraction().OpenFileNames(this, request);
  // An empty answer means the dialog was cancelled, and the list and the preview are left alone.
  if (!chosen.isEmpty()) AddFiles(chosen);
}

void TfrmMainPixlotte::btnFileSelectDeleteClick() {
  // The Delete key and the menu action come here as well as the button, so the handler tests for
  // itself whether there is something to delete.
  if (lboxSelectFile->count() == 0 || !lboxSelectFile->currentItem()) return;
  UserInteraction().Beep();
  if (UserInteraction().Message(this, QStringLiteral("選択しているアイテムを削除してもよろしいですか？"),
                                QStringLiteral("確認"), QMessageBox::Question,
                                QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
    return;
  // Deleting a QListWidgetItem also takes it out of its list. selectedItems returns its own list
  // of pointers, so the loop does not walk something that shrinks under it.
  qDeleteAll(lboxSelectFile->selectedItems());
  if (lboxSelectFile->count() == 0) {
    ClearPreview();  // the size label keeps the last file's size
    lboxSelectFile->setEnabled(false);
    btnFileSelectDelete->setEnabled(false);
    // Returns here because the lines below need a current item, and an empty list has none.
    return;
  }
  // The former row may be gone, so the first entry becomes current and is previewed.
  lboxSelectFile->setCurrentRow(0);
  imagePreview(lboxSelectFile->currentItem()->text());
}

void TfrmMainPixlotte::lboxSelectFileClick() {
  if (QListWidgetItem* item = lboxSelectFile->currentItem()) imagePreview(item->text());
}

void TfrmMainPixlotte::btnFolderSelectClick() {
  // Starts at the last folder while it exists, otherwise at the home folder, which also covers the
  // first use, when no folder is remembered.
  const QString start = QFileInfo(lastOutputFolder_).isDir() ? lastOutputFolder_ : QDir::homePath();
  const QString folder =
      UserInteraction().BrowseForFolder(this, QStringLiteral("保存先フォルダを選択してください"), start, 0, 0);
  if (folder.isEmpty()) return;
  // The member and the text field are set together: the conversion reads the field, and the
  // settings file gets the member.
  lastOutputFolder_ = folder;
  edtSaveFolder->setText(folder);
  btnGo->setEnabled(true);
  M_Go->setEnabled(true);
}

void TfrmMainPixlotte::seditChangeValueExit() {
  // Puts the number actually meant back into the field, so that "12+3" turns into 12 and "99999"
  // into 4000 before the user's eyes.
  seditChangeValue->SetValue(NormaliseSize(seditChangeValue->text().toStdString()));
}

void TfrmMainPixlotte::seditChangeValueKeyDown() {
  // Tidied first, so that a message shown by btnGoClick already stands beside the corrected
  // number.
  seditChangeValueExit();
  btnGoClick();
}

// Checks the input, asks for confirmation, gathers the options and starts the run. Enter in the
// size field calls this directly, even while the button is disabled, so all conditions are tested
// here and not left to the button's state.
void TfrmMainPixlotte::btnGoClick() {
  // One run at a time: worker_ is replaced below, and the running job still uses the object it
  // holds.
  if (conversion_.Running()) return;
  if (lboxSelectFile->count() == 0) {
    UserInteraction().Message(this, QStringLiteral("変換する対象ファイルを選択してください。"), QStringLiteral("エラー"),
                              QMessageBox::Critical, QMessageBox::Ok);
    return;
  }
  // The folder may have been removed since it was chosen, so it is looked up again at each start.
  if (edtSaveFolder->text().isEmpty() || !QFileInfo(edtSaveFolder->text()).isDir()) {
    UserInteraction().Message(this, QStringLiteral("出力フォルダを選択してください。"), QStringLiteral("エラー"),
                              QMessageBox::Critical, QMessageBox::Ok);
    return;
  }
  UserInteraction().Beep();
  if (UserInteraction().Message(this,
                                QStringLiteral("一括変換処理を開始してよろしいですか？\n\n"
                                               "（※変換中に処理をキャンセルした場合、途中までの処理データは出力先に保存されます）"),
                                QStringLiteral("確認"), QMessageBox::Question,
                                QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
    return;
  // The field is tidied before it is read, so that it shows the size the run really uses.
  seditChangeValueExit();
  // Copied out of the widget, so the worker thread has its own list and never reads the window.
  QStringList files;
  for (int i = 0; i < lboxSelectFile->count(); ++i) files << lboxSelectFile->item(i)->text();
  TBatchOptions options;
  options.size = NormaliseSize(seditChangeValue->text().toStdString());
  options.fitWidth = rbtnImgWidth->isChecked();
  options.overwrite = cboxSaveOver->isChecked();
  options.skipEnlarging = cboxSizeGoCheck->isChecked();
  options.quality = seditQuality->Value();
  options.outputFolder = edtSaveFolder->text().toStdString();
  // Without overwriting no consent is needed, since an output that exists, the source itself
  // included, is refused. Saying no here ends the start before anything is hidden or written.
  if (options.overwrite && !ConsentToReplaceOriginals(files, options)) return;
  // Out of the way while the progress window is up; imgRsizeThreadDone shows it again, also after
  // a cancel.
  hide();
  worker_ = std::make_unique<TPixlotteThread>(this, files, options);
  // The job gets a bare pointer, so worker_ has to keep the object until the run is over. The
  // second function takes it out of worker_ and releases it.
  conversion_.Start([worker = worker_.get()](TJobContext& context) { worker->Run(context); },
                    [this] { imgRsizeThreadDone(); });
}

// Asks before source photos are replaced by their resized copies. Returns false when the user
// declines; replaceSources is set only after a yes.
bool TfrmMainPixlotte::ConsentToReplaceOriginals(const QStringList& files, TBatchOptions& options) {
  std::vector<std::string> sources;
  for (const QString& f : files) sources.push_back(f.toStdString());
  const std::vector<std::string> replaced = SourcesReplacedBy(sources, options.outputFolder);
  // Nothing to ask: replaceSources stays false, so a source that became its own output after this
  // check would still be refused by PlanBatch.
  if (replaced.empty()) return true;
  QStringList names;
  // Keeps the message short: with 13 photos it names 10 and adds a line for the other 3.
  for (size_t i = 0; i < replaced.size() && i < 10; ++i) names << QString::fromStdString(replaced[i]);
  if (replaced.size() > 10) names << QStringLiteral("ほか%1個").arg(replaced.size() - 10);
  UserInteraction().Beep();
  const auto answer = UserInteraction().Message(
      this,
      QStringLiteral("出力フォルダが元の写真と同じフォルダです。「上書き保存」がオンのため、次の%1個の元の写真が"
                     "縮小した写真で置き換えられます。置き換えた元の写真は元に戻せません。\n\n%2\n\n"
                     "元の写真を置き換えますか？")
          .arg(replaced.size())
          .arg(names.join('\n')),
      QStringLiteral("確認"), QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No);
  // Anything but yes gives up the whole conversion, not just the photos listed.
  if (answer != QMessageBox::Yes) return false;
  // One flag covers the batch, so a yes holds for the listed photos beyond the first ten as well.
  options.replaceSources = true;
  return true;
}

void TfrmMainPixlotte::imgRsizeThreadDone() {
  // Taken out of the member first, so that worker_ is already empty while the messages below are
  // open. The object itself lives to the end of this function, as its counts are still read.
  const std::unique_ptr<TPixlotteThread> worker = std::move(worker_);
  if (!worker) return;
  // A cancelled run gets no message. The count holds both failed and skipped files, which is why
  // the text speaks of both.
  if (worker->Completed()) {
    UserInteraction().Beep();
    if (worker->FailCount() > 0)
      UserInteraction().Message(this,
                                QStringLiteral("%1ファイルの処理を失敗\n又は処理しませんでした").arg(worker->FailCount()),
                                QStringLiteral("確認"), QMessageBox::Information, QMessageBox::Ok);
    else
      UserInteraction().Message(this, QStringLiteral("処理を完了しました"), QStringLiteral("完了"),
                                QMessageBox::Information, QMessageBox::Ok);
  }
  show();
  // Sent last, when the worker has left the member and the window is visible again.
  emit conversionDone();
}

void TfrmMainPixlotte::N5Click() { UserInteraction().RunDialog(*frmAbort); }

// Takes paths dropped on the window, replaces folders by the pictures directly inside them, and
// reports in the status bar how many were added.
void TfrmMainPixlotte::FilesDropped(const QStringList& paths) {
  // The drop usually comes from another program's window, so this one is brought forward before
  // any message appears.
  raise();
  activateWindow();
  std::vector<std::string> dropped;
  for (const QString& p : paths) dropped.push_back(p.toStdString());
  QStringList images;
  for (const std::string& p : DroppedPictures(dropped)) images << QString::fromStdString(p);
  if (images.isEmpty()) {
    statusBar()->showMessage(QStringLiteral("追加できる画像ファイルがありませんでした"), 8000);
    return;
  }
  // Said before the work, and painted: reading the first picture for its preview takes a moment.
  statusBar()->showMessage(QStringLiteral("%1個の画像ファイルを追加しています…").arg(images.size()));
  // showMessage merely schedules the painting, which would wait until AddFiles has returned;
  // repaint draws the text at once.
  statusBar()->repaint();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Counted before and after, because AddFiles may refuse names already listed: with 5 pictures
  // dropped and 2 refused, the message says 3.
  const int before = lboxSelectFile->count();
  AddFiles(images);
  // Override cursors form a stack, so each one set must be taken back exactly once.
  QApplication::restoreOverrideCursor();
  statusBar()->showMessage(QStringLiteral("%1個の画像ファイルを追加しました").arg(lboxSelectFile->count() - before), 8000);
}

void TfrmMainPixlotte::dragEnterEvent(QDragEnterEvent* event) {
  // Qt sends no drop to a widget that has not accepted the drag on entry. Whether the URLs lead to
  // pictures is not tested until the drop, and FilesDropped says so if none do.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TfrmMainPixlotte::dropEvent(QDropEvent* event) {
  event->acceptProposedAction();
  FilesDropped(DroppedLocalFiles(event->mimeData()));
}

bool TfrmMainPixlotte::eventFilter(QObject* watched, QEvent* event) {
  // The event type is tested first, since the cast to QKeyEvent is valid for key events only.
  if (watched == lboxSelectFile && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    btnFileSelectDeleteClick();  // lboxSelectFileKeyDown
    // True ends the handling here, so the list does not see this key press; other events go on to
    // the base class.
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace kav
