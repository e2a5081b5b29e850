#include "ElidingPanel.h"

#include <QPainter>

ElidingPanel::ElidingPanel(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Raised);
}

void ElidingPanel::setCaption(const QString& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  update();
}

void ElidingPanel::paintEvent(QPaintEvent* e) {
  QFrame::paintEvent(e);
  QPainter p(this);
  const QRect box = contentsRect().adjusted(4, 0, -4, 0);
  p.setPen(palette().color(QPalette::WindowText));
  p.drawText(box, Qt::AlignCenter, fontMetrics().elidedText(caption_, Qt::ElideMiddle, box.width()));
}
