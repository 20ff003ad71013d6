#pragma once
// The export size dialog: asks for the width of the data file's frames. One
// instance lives as long as the editor, so the last width stays.
#include <QAbstractSpinBox>
#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;

namespace kav {

// A spin field that keeps what is typed: its value is the typed number (or the
// minimum for text that is not one); it keeps itself within its range only when
// it loses the focus or steps.
class TSpinEdit : public QAbstractSpinBox {
  Q_OBJECT
 public:
  TSpinEdit(int minimum, int maximum, int step, int value, QWidget* parent);
  int Value() const;
  void SetValue(int value);
  std::function<void()> OnEnter;
  // Leaving the field: when set, it decides instead of the range clamp.
  std::function<void()> OnLeave;

 protected:
  void stepBy(int steps) override;
  StepEnabled stepEnabled() const override;
  QValidator::State validate(QString& input, int& pos) const override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int Clamped(int value) const;
  int minimum_, maximum_, step_;
};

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
