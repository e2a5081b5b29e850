/*
 * Keeps the number only as the field's text: Value() parses it at each call, and setValue() clamps
 * a number and writes it back.
 */
#include "SpinEdit.h"

#include <QLineEdit>

TSpinEdit::TSpinEdit(QWidget* parent) : QAbstractSpinBox(parent) {
  setValue(0);
}

qint32 TSpinEdit::Value() const {
  bool ok = false;
  const qint32 v = text().trimmed().toInt(&ok, 10);
  return ok ? v : min_;
}

void TSpinEdit::setValue(qint32 v) {
  if (v < min_) v = min_;
  if (v > max_) v = max_;
  lineEdit()->setText(QString::number(v));
}

void TSpinEdit::stepBy(int steps) {
  // Added in 64 bits: a typed 2147483647 plus one step would overflow 32. setValue() then clamps
  // to the range.
  const qint64 v = qint64(Value()) + qint64(steps) * increment_;
  setValue(qint32(qBound(qint64(INT32_MIN), v, qint64(INT32_MAX))));
  selectAll();
}

// Accepting everything keeps the base class from blocking keys.
QValidator::State TSpinEdit::validate(QString&, int&) const {
  return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const {
  const qint32 v = Value();
  StepEnabled e = StepNone;
  if (v < max_) e |= StepUpEnabled;
  if (v > min_) e |= StepDownEnabled;
  return e;
}

void TSpinEdit::focusOutEvent(QFocusEvent* e) {
  QAbstractSpinBox::focusOutEvent(e);
  const qint32 v = Value();
  if (v < min_ || v > max_) setValue(v);
}
