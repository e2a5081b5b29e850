#pragma once
// A spin edit: an edit field with up and down arrows that step a whole number.
//
// Unlike QSpinBox, the text accepts any input while it is typed. Value() reads the text as a 32-bit whole
// number (MinValue when it is not one), so a value typed out of range is seen as typed until the field loses
// focus; then, and whenever the value is set from code, it is clamped to MinValue..MaxValue.
#include <QAbstractSpinBox>

class TSpinEdit : public QAbstractSpinBox {
  Q_OBJECT
  Q_PROPERTY(int MinValue READ MinValue WRITE setMinValue)
  Q_PROPERTY(int MaxValue READ MaxValue WRITE setMaxValue)
  Q_PROPERTY(int Increment READ Increment WRITE setIncrement)
  Q_PROPERTY(int Value READ Value WRITE setValue)
  // The names that Qt's accessibility bridge reads and writes.
  Q_PROPERTY(int value READ Value WRITE setValue STORED false DESIGNABLE false)
  Q_PROPERTY(int minimum READ MinValue STORED false DESIGNABLE false)
  Q_PROPERTY(int maximum READ MaxValue STORED false DESIGNABLE false)
 public:
  explicit TSpinEdit(QWidget* parent = nullptr);

  int MinValue() const { return min_; }
  void setMinValue(int v) { min_ = v; }
  int MaxValue() const { return max_; }
  void setMaxValue(int v) { max_ = v; }
  int Increment() const { return increment_; }
  void setIncrement(int v) { increment_ = v; }

  qint32 Value() const;
  // Clamps v to MinValue..MaxValue and shows it.
  void setValue(qint32 v);

  void stepBy(int steps) override;
  QValidator::State validate(QString& input, int& pos) const override;

 protected:
  StepEnabled stepEnabled() const override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  int min_ = 0;
  int max_ = 100;
  int increment_ = 1;
};
