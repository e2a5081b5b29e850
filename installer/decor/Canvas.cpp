/*
 * Turns the decorations' colours into QColor values and carries out their drawing steps on a
 * borrowed QPainter. Brush and font are kept here rather than in the painter: the setters only
 * record them, and later fills, polygons and text read them, so they must be set first. Polygons
 * and text restore the painter afterwards, while setPenSolidCopy changes it lastingly.
 */
#include "Canvas.h"

#include <QFontMetrics>
#include <QPen>
#include <QPolygon>

namespace decor {

QColor ResolveColor(TColor c, const QPalette& palette) {
  // Red sits in the low byte: clMaroon, 0x000080, gives red 128, green 0, blue 0.
  if (c >= 0) return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  const auto role = [&](QPalette::ColorGroup g, QPalette::ColorRole r) { return palette.color(g, r); };
  constexpr auto A = QPalette::Active;
  // Undoes -(index + 1): clBtnFace is -16, so index 15, the button face.
  switch (-c - 1) {  // the native system colour indices
    case 1:
      return role(A, QPalette::Window);  // desktop
    case 4:
      return role(A, QPalette::Window);  // menu
    case 5:
      return role(A, QPalette::Base);  // window
    case 7:
      return role(A, QPalette::WindowText);  // menu text
    case 8:
      return role(A, QPalette::Text);  // window text
    case 13:
      return role(A, QPalette::Highlight);  // highlight
    case 14:
      return role(A, QPalette::HighlightedText);  // highlight text
    case 15:
      return role(A, QPalette::Button);  // button face
    case 16:
      return role(A, QPalette::Dark);  // button shadow
    case 17:
      return role(QPalette::Disabled, QPalette::Text);  // grey text
    case 18:
      return role(A, QPalette::ButtonText);  // button text
    default:
      return QColor(Qt::black);
  }
}

TColor ToTColor(const QColor& c) {
  const QRgb rgb = c.rgb();
  // The top byte stays clear, so the result is never negative and cannot be taken for a system
  // colour.
  return TColor(qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16));
}

void QPainterCanvas::setPenSolidCopy() {
  painter_.setPen(QPen(Qt::black, 1, Qt::SolidLine));
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void QPainterCanvas::setBrushColor(const QColor& c) {
  brush_ = c;
  solid_ = true;
}

void QPainterCanvas::setBrushClear() {
  solid_ = false;
}

void QPainterCanvas::fillRect(int left, int top, int right, int bottom) {
  if (!solid_ || right <= left || bottom <= top) return;
  // QRect takes a width and a height, so neighbouring fills may share an edge without overlapping.
  painter_.fillRect(QRect(left, top, right - left, bottom - top), brush_);
}

void QPainterCanvas::polygon(const std::array<QPoint, 4>& points) {
  painter_.save();
  painter_.setRenderHint(QPainter::Antialiasing, false);
  QPen pen(Qt::black, 1, Qt::SolidLine);
  pen.setCosmetic(true);
  painter_.setPen(pen);
  painter_.setBrush(solid_ ? QBrush(brush_) : QBrush(Qt::NoBrush));
  painter_.drawPolygon(QPolygon({points[0], points[1], points[2], points[3]}));
  painter_.restore();
}

void QPainterCanvas::setFont(const QFont& font) {
  font_ = font;
}

QSize QPainterCanvas::textExtent(const QString& text) {
  // Measured for the painter's own device, so that the extent matches the resolution the text is
  // drawn at.
  const QFontMetrics m(font_, painter_.device());
  return QSize(m.horizontalAdvance(text), m.height());
}

void QPainterCanvas::textOut(int x, int y, int angle, const QColor& color, const QString& text) {
  const QFontMetrics m(font_, painter_.device());
  painter_.save();
  // Moving the origin before turning makes (x, y) the pivot; the other order would swing the
  // position itself.
  painter_.translate(x, y);
  // Qt turns clockwise on a y-down surface; the angle here is counter-clockwise on screen.
  painter_.rotate(-angle);
  // Filled after the turn, so the background cell is turned with its text.
  if (solid_) painter_.fillRect(QRect(0, 0, m.horizontalAdvance(text), m.height()), brush_);
  painter_.setFont(font_);
  painter_.setPen(color);
  // A point given to drawText is the baseline: the cell's top lies one ascent above it.
  painter_.drawText(QPoint(0, m.ascent()), text);
  painter_.restore();
}

}  // namespace decor
