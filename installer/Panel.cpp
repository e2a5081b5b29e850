/*
 * Paints a centred caption inside a raised frame; a changed caption schedules the repaint.
 */
#include "Panel.h"

#include <QPainter>

TPanel::TPanel(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Raised);
}

void TPanel::setCaption(const QString& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  update();
}

void TPanel::paintEvent(QPaintEvent* e) {
  QFrame::paintEvent(e);
  QPainter p(this);
  const QRect box = contentsRect().adjusted(4, 0, -4, 0);
  p.setPen(palette().color(QPalette::WindowText));
  // Too long a caption loses its middle, keeping both ends visible.
  p.drawText(box, Qt::AlignCenter, fontMetrics().elidedText(caption_, Qt::ElideMiddle, box.width()));
}
