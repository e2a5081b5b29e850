/*
 * Draws a panel from the outside in. The setters store a value and ask for a repaint; paintEvent
 * then passes one rectangle through the outer bevel, the inner bevel, the fill and the caption,
 * each taking what the step before left.
 */
#include "Panel.h"

#include <QPainter>

#include "accessible.h"

TPanel::TPanel(QWidget* parent) : QWidget(parent) {}

void TPanel::setBevelInner(TBevelCut v) {
  inner_ = v;
  update();
}

void TPanel::setBevelOuter(TBevelCut v) {
  outer_ = v;
  update();
}

void TPanel::setBevelWidth(int v) {
  // A bevel is at least one pixel wide; bvNone is the way to have none.
  width_ = qMax(1, v);
  update();
}

void TPanel::setColor(const QColor& c) {
  color_ = c;
  update();
}

void TPanel::setCaption(const QString& s) {
  caption_ = s;
  a11y::SetName(this, s);
  update();
}

void TPanel::setElideCaption(bool on) {
  if (elide_ == on) return;
  elide_ = on;
  update();
}

namespace {

// width one-pixel frames, shrinking inwards: top and left in topLeft, bottom and right (corners included)
// in bottomRight. Returns the rectangle inside them.
QRect frame3D(QPainter& p, QRect r, const QColor& topLeft, const QColor& bottomRight, int width) {
  // Stops once the rectangle is used up, however large the width. Width 2 on a 10 x 10 rectangle
  // leaves 6 x 6.
  for (int i = 0; i < width && r.width() > 0 && r.height() > 0; ++i) {
    p.fillRect(r.left(), r.top(), r.width() - 1, 1, topLeft);
    p.fillRect(r.left(), r.top(), 1, r.height() - 1, topLeft);
    p.fillRect(r.right(), r.top(), 1, r.height(), bottomRight);
    p.fillRect(r.left(), r.bottom(), r.width(), 1, bottomRight);
    r.adjust(1, 1, -1, -1);
  }
  return r;
}

}  // namespace

void TPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor light = palette().color(QPalette::Light);
  const QColor dark = palette().color(QPalette::Dark);
  QRect r = rect();
  auto bevel = [&](TBevelCut cut) {
    if (cut == bvNone) return;
    // Raised and lowered are the same frame with the two colours swapped.
    r = cut == bvRaised ? frame3D(p, r, light, dark, width_) : frame3D(p, r, dark, light, width_);
  };
  bevel(outer_);
  bevel(inner_);
  p.fillRect(r, color_.isValid() ? color_ : palette().color(QPalette::Button));
  if (!caption_.isEmpty()) {
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(r, Qt::AlignCenter,
               elide_ ? fontMetrics().elidedText(caption_, Qt::ElideRight, r.width()) : caption_);
  }
}
