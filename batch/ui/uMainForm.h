#pragma once
// Pixlotte's main window: the file list with its preview, the size and fit
// settings, the output folder, and the start of a conversion.
#include <QMainWindow>
#include "batch/PixlotteModel.h"
#include "batch/PixlotteRun.h"
#include <memory>

#include "desktop/ui/JobRunner.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace kav {

class TPixlotteThread;
class TSpinEdit;
class TfrmAbortWindow;

class TfrmMainPixlotte : public QMainWindow {
  Q_OBJECT
 public:
  explicit TfrmMainPixlotte(QWidget* parent = nullptr);
  ~TfrmMainPixlotte() override;

  QListWidget* lboxSelectFile;
  QPushButton *btnFileSelectDelete, *btnFileSelect, *btnFolderSelect, *btnGo, *btnClose;
  QLabel *imgFilePreview, *lblImgResolution, *imgSampleImage;
  QRadioButton *rbtnImgWidth, *rbtnImgHeight;
  TSpinEdit *seditChangeValue, *seditQuality;
  QCheckBox *cboxSizeGoCheck, *cboxSaveOver;
  QLineEdit* edtSaveFolder;
  QAction *M_FileSelect, *M_FolderSelect, *M_Go, *M_Close, *N1, *N5;
  TfrmAbortWindow* frmAbort;

  void AddFiles(const QStringList& paths);
  void imagePreview(const QString& path);
  void btnFileSelectClick();
  void btnFileSelectDeleteClick();
  void lboxSelectFileClick();
  void btnFolderSelectClick();
  void seditChangeValueExit();
  void seditChangeValueKeyDown();
  void btnGoClick();
  void imgRsizeThreadDone();
  void btnCloseClick() { close(); }
  void N5Click();
  // Files and folders dropped or handed over: the pictures among them (a
  // folder's own) are added, with word in the status bar at once.
  void FilesDropped(const QStringList& paths);

  TPixlotteSettings CurrentSettings() const;

 signals:
  void conversionDone();

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // With overwrite on and sources in the output folder: the question that names
  // the originals to be replaced; true (and replacing allowed) only on Yes.
  bool ConsentToReplaceOriginals(const QStringList& files, TBatchOptions& options);
  void BuildUi();
  void ApplySettings(const TPixlotteSettings& s);
  void ClearPreview();

  TPixlotteThread* Worker() const { return worker_.get(); }
  std::unique_ptr<TPixlotteThread> worker_;
  TJobRunner conversion_;  // after the work it runs: stopped before the work goes
  QString lastOutputFolder_;  // where the folder dialog opens
};

}  // namespace kav
