#pragma once
#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kav {

// The small always-on-top window of a long operation: a message, a bar and,
// optionally, a cancel button that also answers the Escape key.
class TfrmProgressDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmProgressDialog(QWidget* owner);

  QLabel* lblCaption;
  QProgressBar* pbarMain;
  QPushButton* btnCancel;
  std::function<void()> OnCancelClick;

  void btnCancelClick();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override {}  // closing by the window manager is not a cancel
};

}  // namespace kav
