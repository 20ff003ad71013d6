#include "desktop/ui/SpinEdit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>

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
  // Only digits and a sign can be typed; what they say is judged later. Digits
  // of other widths or scripts (８００ from a Japanese input method) become
  // the ASCII digits of the same value, so the number read is the one typed.
  for (QChar& c : input) {
    if (c.isDigit() && c.unicode() > 0x7F)
      c = QChar('0' + c.digitValue());
    else if (c == QChar(0xFF0D))
      c = '-';
    else if (c == QChar(0xFF0B))
      c = '+';
    if (!(c >= '0' && c <= '9') && c != '-' && c != '+') return QValidator::Invalid;
  }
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
