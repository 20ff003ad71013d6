#pragma once
// The one door through which the editor talks to the user modally or hands
// something to the desktop: message boxes, questions, the beep, file and folder
// dialogs, and opening programs, documents and web pages. Tests install a
// scripted implementation that records what was asked and answers as planned.
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

class QDialog;
class QWidget;

namespace kav {

struct TFileDialogRequest {
  QString title;
  QString folder;       // initial folder
  QString fileName;     // initial file name
  QString filter;       // Qt filter text, e.g. "プロジェクトファイル(*.kvj)"
  QString defaultSuffix;
};

class TUserInteraction {
 public:
  virtual ~TUserInteraction() = default;

  // A message box; returns the button chosen (Escape or close gives the escape button).
  virtual QMessageBox::StandardButton Message(QWidget* owner, const QString& text, const QString& caption,
                                              QMessageBox::Icon icon, QMessageBox::StandardButtons buttons) = 0;
  virtual void Beep() = 0;
  // Empty when the user cancels.
  virtual QString OpenFileName(QWidget* owner, const TFileDialogRequest& request) = 0;
  virtual QStringList OpenFileNames(QWidget* owner, const TFileDialogRequest& request) = 0;
  // Asks before replacing an existing file.
  virtual QString SaveFileName(QWidget* owner, const TFileDialogRequest& request) = 0;
  virtual QString BrowseForFolder(QWidget* owner, const QString& title, const QString& initialFolder, int x,
                                  int y) = 0;
  // Hands an address, a document or a program to the desktop; false when that
  // failed at once. A hand-off that fails later says so itself (CannotOpen).
  virtual bool OpenUrl(const QUrl& url) = 0;
  // Says that `location` (an address or a file) could not be opened, with a
  // button that copies it for the user to open by hand.
  virtual void CannotOpen(QWidget* owner, const QString& location) = 0;
  virtual bool StartProgram(const QString& program) = 0;
  // Shows one of our own dialogs modally; true when it was accepted.
  virtual bool RunDialog(QDialog& dialog) = 0;
};

// The application's instance. The real one is installed on first use.
TUserInteraction& UserInteraction();
// Replaces the instance (tests); returns the previous one.
std::unique_ptr<TUserInteraction> SetUserInteraction(std::unique_ptr<TUserInteraction> instance);

// The Qt implementation.
class TQtUserInteraction : public TUserInteraction {
 public:
  QMessageBox::StandardButton Message(QWidget* owner, const QString& text, const QString& caption,
                                      QMessageBox::Icon icon, QMessageBox::StandardButtons buttons) override;
  void Beep() override;
  QString OpenFileName(QWidget* owner, const TFileDialogRequest& request) override;
  QStringList OpenFileNames(QWidget* owner, const TFileDialogRequest& request) override;
  QString SaveFileName(QWidget* owner, const TFileDialogRequest& request) override;
  QString BrowseForFolder(QWidget* owner, const QString& title, const QString& initialFolder, int x, int y) override;
  bool OpenUrl(const QUrl& url) override;
  void CannotOpen(QWidget* owner, const QString& location) override;
  bool StartProgram(const QString& program) override;
  bool RunDialog(QDialog& dialog) override;
};

// What CannotOpen says of a location.
QString CannotOpenText(const QString& location);
// A beep, then CannotOpen over the active window: a hand-off that failed, at once or later.
void ReportCannotOpen(const QString& location);

// The editor's OK/Cancel question: a beep, then "確認" with a question icon;
// true for OK.
bool AskOkCancel(QWidget* owner, const QString& question);

// After an import or a load: names the photos that could not be read (they
// stay in the project as empty pictures). Nothing for an empty list.
void ReportUnreadablePhotos(QWidget* owner, const QStringList& names);

// Where a window of `size` goes: centred on `screen` when x or y is 0, else at
// (x, y); either way moved so that it lies wholly on the screen.
QPoint PlaceOnScreen(const QRect& screen, const QSize& size, int x, int y);

}  // namespace kav
