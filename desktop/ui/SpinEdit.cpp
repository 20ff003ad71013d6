#include "desktop/ui/SpinEdit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>

#include "common/TextCodec.h"

namespace kav {

TSpinEdit::TSpinEdit(int minimum, int maximum, int step, int value, QWidget* parent)
    : QAbstractSpinBox(parent), minimum_(minimum), maximum_(maximum), step_(step) {
  SetValue(value);
  setAccelerated(true);
}

int TSpinEdit::Value() const {
  bool ok = false;
  const int value = lineEdit()->text().trimmed().toInt(&ok);
  return ok ? value : minimum_;
}

void TSpinEdit::SetValue(int value) { lineEdit()->setText(QString::number(value)); }

int TSpinEdit::Clamped(int value) const { return std::clamp(value, minimum_, maximum_); }

void TSpinEdit::stepBy(int steps) {
  SetValue(Clamped(Clamped(Value()) + steps * step_));
  lineEdit()->selectAll();
}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const {
  const int v = Value();
  StepEnabled e = StepNone;
  if (v < maximum_) e |= StepUpEnabled;
  if (v > minimum_) e |= StepDownEnabled;
  return e;
}

QValidator::State TSpinEdit::validate(QString& input, int&) const {
  // Only digits and a sign can be typed; what they say is judged later.
  // Full-width ones (８００ from a Japanese input method) become their ASCII
  // selves, so the number read is the one typed.
  input = QString::fromStdString(FoldFullWidthDigits(input.toStdString()));
  for (const QChar c : input)
    if (!(c >= '0' && c <= '9') && c != '-' && c != '+') return QValidator::Invalid;
  return QValidator::Acceptable;
}

void TSpinEdit::focusOutEvent(QFocusEvent* event) {
  if (OnLeave)
    OnLeave();
  else
    SetValue(Clamped(Value()));
  QAbstractSpinBox::focusOutEvent(event);
}

void TSpinEdit::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && OnEnter) {
    OnEnter();
    return;
  }
  QAbstractSpinBox::keyPressEvent(event);
}

}  // namespace kav
