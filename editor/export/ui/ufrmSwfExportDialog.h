#pragma once
// The export size dialog: asks for the width of the data file's frames. One
// instance lives as long as the editor, so the last width stays.
#include <QDialog>

#include "desktop/ui/SpinEdit.h"

class QLabel;
class QPushButton;

namespace kav {

class TfrmSwfExportDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmSwfExportDialog(QWidget* owner);

  QLabel *lblMessage, *Label2, *swfImage;
  TSpinEdit* edtSwfWidth;
  QPushButton *btnOK, *btnCancel;

  bool IsAccepted() const { return accepted_; }
  int GetSwfWidth() const { return edtSwfWidth->Value(); }
  void btnOKClick();
  void btnCancelClick();
  void edtSwfWidthKeyDown() { btnOKClick(); }

 protected:
  void showEvent(QShowEvent* event) override;
  // Escape and cancel alike.
  void reject() override {
    accepted_ = false;
    QDialog::reject();
  }

 private:
  bool accepted_ = false;
};

}  // namespace kav
