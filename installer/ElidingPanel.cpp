/*
 * Keeps the full caption and shortens it only while painting, so each paint elides afresh for the
 * current width and the accessible name stays whole.
 */
#include "ElidingPanel.h"

#include <QPainter>

#include "accessible.h"

ElidingPanel::ElidingPanel(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Raised);
  a11y::SetRole(this, QAccessible::StatusBar);
}

void ElidingPanel::setCaption(const QString& caption) {
  // An unchanged caption causes neither a repaint nor a new accessible name.
  if (caption == caption_) return;
  caption_ = caption;
  a11y::SetName(this, caption);
  update();
}

void ElidingPanel::paintEvent(QPaintEvent* e) {
  QFrame::paintEvent(e);
  QPainter p(this);
  const QRect box = contentsRect().adjusted(4, 0, -4, 0);
  p.setPen(palette().color(QPalette::WindowText));
  p.drawText(box, Qt::AlignCenter, fontMetrics().elidedText(caption_, Qt::ElideMiddle, box.width()));
}
