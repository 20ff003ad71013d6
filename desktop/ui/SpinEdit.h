#pragma once
#include <QAbstractSpinBox>
#include <functional>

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

}  // namespace kav
