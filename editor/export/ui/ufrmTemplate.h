#pragma once
// The template design dialog: the installed themes, each theme's designs as
// tiles, a live preview of the chosen design, and the copy of its page set into
// a folder the user picks. One instance lives as long as the main window.
#include <QDialog>

#include "desktop/ui/SpinEdit.h"
#include <QString>
#include <QUrl>
#include <vector>

#include "editor/SettingsFile.h"

class QCheckBox;
class QLabel;
class QGroupBox;
class QListWidget;
class QPushButton;
class QScrollArea;
class QStatusBar;

namespace kav {

class TflmDesignIem;

// What the dialog's 作成 chose: the design, the folder to write into, and the options.
struct TDesignChoice {
  QString design;
  QString output;  // empty when the dialog was cancelled
  bool useHelp = true;
  bool open = false;
  int zoomWidth = 0;  // deep-zoom tiles up to this width; 0 for none
};

class TfrmTemplate : public QDialog {
  Q_OBJECT
 public:
  // Without `embeddedBrowser` the preview pane only names the page it would
  // show (for tests, which run without a browser engine).
  // What the page preview's browser engine needs, set before the application
  // is made: drawing contexts it can share, drawn in software (so the editor
  // never loads the system's GL driver at start; the pane is small), and no
  // sandbox for the superuser, where it cannot start. A setting the user made
  // in the environment stays.
  static void PrepareBrowserEngine();
  TfrmTemplate(QWidget* owner, const QString& templateDir, bool embeddedBrowser = true);
  ~TfrmTemplate() override;

  QListWidget* lboxTheme;
  QScrollArea* sboxDesignList;
  QWidget* wBrows;  // holds the browser once the dialog has been shown
  QCheckBox *chkAfterOpen, *chkUseHelp, *chkZoom;
  TSpinEdit* edtZoomWidth;
  QPushButton *btnCreate, *btnCencel;
  QStatusBar* statusBar;

  void lboxThemeClick();
  void SelectDesign(int index);
  int SelectedIndex() const { return selectedIndex_; }
  const QString& SelectedFolder() const { return selectedFolder_; }
  const std::vector<TflmDesignIem*>& Tiles() const { return tiles_; }
  const TDesignChoice& Result() const { return result_; }
  // Where the output folder's dialog opens next.
  void SetStartFolder(const QString& folder) { lastOutputFolder_ = folder; }
  // A data file of the project's own frames (kavdata.swf in a folder of the
  // preview's): a design then shows them, its page set written beside it.
  // Empty: the designs show their sample.
  void SetProjectFrames(const QString& dataFile) { projectFrames_ = dataFile; }
  void btnCreateClick();
  void btnCencelClick() { reject(); }
  const QString& TemplateDir() const { return templateDir_; }
  // The page the preview pane shows (or would show).
  const QUrl& PreviewUrl() const { return previewUrl_; }

  // Whether it has been on screen (only then its place is worth keeping), and
  // whether a place was restored for it (else it opens over the main window).
  bool WasShown() const { return wasShown_; }
  void SetPlaced() { placed_ = true; }

  // The choices the settings store keeps, and their restoring.
  TTemplateChoices Choices() const;
  void ApplyChoices(const TTemplateChoices& choices);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void ShowDefaultPreview();
  void Navigate(const QString& file);
  void ClearTiles();
  void BuildTiles(const QString& themeFolder, const std::vector<std::string>& designs);
  void SelectTile(TflmDesignIem& tile);
  void Notice(const QString& text);

  QString templateDir_;
  int selectedIndex_ = -1;
  QString selectedFolder_;
  QString lastOutputFolder_;
  TDesignChoice result_;
  std::vector<TflmDesignIem*> tiles_;  // owned by the tile box
  QWidget* tileBox_;
  QUrl previewUrl_;
  QString projectFrames_;
  bool embeddedBrowser_;
  bool wasShown_ = false;
  bool placed_ = false;
  // The browser module's view, or nothing when the module cannot be loaded.
  QWidget* CreatePagePreview(QWidget* parent);
  QWidget* view_ = nullptr;  // owned by wBrows while the dialog shows
  QLabel* pageName_ = nullptr;      // without a browser: the page's name
};

}  // namespace kav
