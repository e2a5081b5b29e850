/*
 * Paints the bar itself in place of the style's progress bar, deriving both the filled width and
 * the percentage from Qt's range and value.
 */
#include "Gauge.h"

#include <QPainter>

TGauge::TGauge(QWidget* parent) : QProgressBar(parent) {
  setRange(0, 100);
  setValue(0);
  setTextVisible(true);
}

void TGauge::setForeColor(const QColor& c) {
  if (c == fore_) return;
  fore_ = c;
  update();
}

void TGauge::setBackColor(const QColor& c) {
  if (c == back_) return;
  back_ = c;
  update();
}

void TGauge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect all = rect();
  p.fillRect(all, palette().color(QPalette::Window));
  const QRect inner = all.adjusted(1, 1, -1, -1);
  p.setPen(Qt::black);
  p.drawRect(all.adjusted(0, 0, -1, -1));
  p.fillRect(inner, back_);
  const int span = maximum() - minimum();
  // An inner width of 200 at value 25 of 0..100 fills 50 pixels. An empty range gives 0 instead of
  // a division by zero.
  const int done = span > 0 ? int(qint64(inner.width()) * (value() - minimum()) / span) : 0;
  const QRect bar(inner.left(), inner.top(), done, inner.height());
  p.fillRect(bar, fore_);

  const QString figure = QString::number(span > 0 ? (value() - minimum()) * 100 / span : 0) + "%";
  p.setFont(font());
  p.save();
  // The figure is drawn twice at the same place, clipped first to the bar and then to the rest, so
  // a digit that crosses the bar's edge changes colour there.
  p.setClipRect(bar);
  p.setPen(palette().color(QPalette::WindowText));
  p.drawText(inner, Qt::AlignCenter, figure);
  p.restore();
  p.setClipRect(QRect(bar.right() + 1, inner.top(), inner.width() - done, inner.height()));
  p.setPen(fore_);
  p.drawText(inner, Qt::AlignCenter, figure);
}
