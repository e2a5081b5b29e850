#pragma once
// The install run's progress gauge: a horizontal bar from 0 to 100 that shows its percentage, drawn in the
// bar colour over the control colour, the figure in the font's colour over the bar and in the bar colour
// over the rest.
#include <QColor>
#include <QProgressBar>

class TGauge : public QProgressBar {
  Q_OBJECT
  Q_PROPERTY(QColor ForeColor READ ForeColor WRITE setForeColor)
  Q_PROPERTY(QColor BackColor READ BackColor WRITE setBackColor)

 public:
  explicit TGauge(QWidget* parent = nullptr);
  QColor ForeColor() const { return fore_; }
  void setForeColor(const QColor& c);
  QColor BackColor() const { return back_; }
  void setBackColor(const QColor& c);
  // The gauge's progress, 0..100 (Qt's value).
  int Progress() const { return value(); }
  void setProgress(int p) { setValue(p); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor fore_{0, 0, 128};
  QColor back_{Qt::white};
};
