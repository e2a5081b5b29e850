#include "Tcolrfad.h"

#include <QEvent>
#include <QPaintEvent>

#include "text.h"

namespace {

constexpr int kBands = 256;

// Band i runs from edge(i) to edge(i + 1) on an axis of length L; edge(0) = 0 and edge(256) = L.
int edge(int i, int length) {
  return text::MulDiv(i, length, kBands);
}

// The colour k steps from s towards e, each channel s + MulDiv(k, e - s, 255).
QColor stepColor(QRgb s, QRgb e, int k) {
  const auto channel = [k](int sc, int ec) { return sc + text::MulDiv(k, ec - sc, 255); };
  return QColor(channel(qRed(s), qRed(e)), channel(qGreen(s), qGreen(e)), channel(qBlue(s), qBlue(e)));
}

// Fills band i across the whole control: horizontal bands span the width, vertical bands the height.
void fillBand(decor::TCanvas& canvas, bool horizontal, int i, int width, int height) {
  if (horizontal)
    canvas.fillRect(0, edge(i, height), width, edge(i + 1, height));
  else
    canvas.fillRect(edge(i, width), 0, edge(i + 1, width), height);
}

void fadeLinear(decor::TCanvas& canvas, bool horizontal, int width, int height, QRgb s, QRgb e) {
  canvas.setPenSolidCopy();
  for (int i = 0; i < kBands; ++i) {
    canvas.setBrushColor(stepColor(s, e, i));
    fillBand(canvas, horizontal, i, width, height);
  }
}

void fadeMirrored(decor::TCanvas& canvas, bool horizontal, int width, int height, QRgb s, QRgb e) {
  canvas.setPenSolidCopy();
  for (int i = 0; i < kBands / 2; ++i) {
    canvas.setBrushColor(stepColor(s, e, 2 * i));
    fillBand(canvas, horizontal, i, width, height);
  }
  for (int i = kBands - 1; i >= kBands / 2; --i) {
    // Bands 128..254 mirror bands 126..0 about band 127. Band 255 has no mirror on the grid; it takes the
    // start colour like its neighbour 254 and like band 0, so both outer edges of the fade end alike.
    const int k = i == kBands - 1 ? 0 : 2 * (kBands - 2 - i);
    canvas.setBrushColor(stepColor(s, e, k));
    fillBand(canvas, horizontal, i, width, height);
  }
}

}  // namespace

TColorFade::TColorFade(QWidget* parent) : QWidget(parent) {
  // Every pixel is painted by the bands: nothing beneath needs drawing first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  alignToParent();
}

void TColorFade::setDirection(TDirection d) {
  direction_ = d;
  repaint();
}

void TColorFade::setColor(TBackClrs c) {
  color_ = c;
  repaint();
}

QRgb TColorFade::rgbOf(TBackClrs c) {
  switch (c) {
    case clRed:
      return qRgb(255, 0, 0);
    case clLime:
      return qRgb(0, 255, 0);
    case clYellow:
      return qRgb(255, 255, 0);
    case clBlue:
      return qRgb(0, 0, 255);
    case clFuchsia:
      return qRgb(255, 0, 255);
    case clAqua:
      return qRgb(0, 255, 255);
    case clWhite:
      return qRgb(255, 255, 255);
  }
  return qRgb(0, 0, 0);
}

void TColorFade::paintOn(decor::TCanvas& canvas) const {
  const QRgb c = rgbOf(color_);
  const QRgb black = qRgb(0, 0, 0);
  switch (direction_) {
    case bdUp:
      FadeHorz(canvas, c, black);
      break;
    case bdDown:
      FadeHorz(canvas, black, c);
      break;
    case bdLeft:
      FadeVert(canvas, c, black);
      break;
    case bdRight:
      FadeVert(canvas, black, c);
      break;
    case bdHorzIn:
      FadeHorzInOut(canvas, black, c);
      break;
    case bdHorzOut:
      FadeHorzInOut(canvas, c, black);
      break;
    case bdVertIn:
      FadeVertInOut(canvas, black, c);
      break;
    case bdVertOut:
      FadeVertInOut(canvas, c, black);
      break;
  }
}

void TColorFade::FadeHorz(decor::TCanvas& canvas, QRgb s, QRgb e) const {
  fadeLinear(canvas, true, qint16(width()), qint16(height()), s, e);
}

void TColorFade::FadeVert(decor::TCanvas& canvas, QRgb s, QRgb e) const {
  fadeLinear(canvas, false, qint16(width()), qint16(height()), s, e);
}

void TColorFade::FadeHorzInOut(decor::TCanvas& canvas, QRgb s, QRgb e) const {
  fadeMirrored(canvas, true, qint16(width()), qint16(height()), s, e);
}

void TColorFade::FadeVertInOut(decor::TCanvas& canvas, QRgb s, QRgb e) const {
  fadeMirrored(canvas, false, qint16(width()), qint16(height()), s, e);
}

void TColorFade::paintEvent(QPaintEvent*) {
  // The whole control, whatever part was invalid.
  QPainter painter(this);
  decor::QPainterCanvas canvas(painter);
  paintOn(canvas);
}

void TColorFade::alignToParent() {
  QWidget* p = parentWidget();
  if (p != watchedParent_) {
    if (watchedParent_) watchedParent_->removeEventFilter(this);
    watchedParent_ = p;
    if (p) p->installEventFilter(this);
  }
  if (p) setGeometry(p->contentsRect());
}

bool TColorFade::eventFilter(QObject* watched, QEvent* event) {
  if (watched == watchedParent_ && event->type() == QEvent::Resize)
    setGeometry(watchedParent_->contentsRect());
  return QWidget::eventFilter(watched, event);
}

void TColorFade::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ParentChange) alignToParent();
  QWidget::changeEvent(event);
}
