#pragma once
// The drawing surface of the decorations: the few operations their paint steps use, so that a test can
// record them in order, and one implementation over QPainter for the screen and for images.
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPalette>
#include <QPoint>
#include <QSize>
#include <QString>
#include <array>

// A colour as the installer's layouts give it: 0x00BBGGRR for RGB (red in the low byte), negative for a
// system colour, -(index + 1), resolved from a palette when drawing. (The fade's TBackClrs has names of
// its own for its seven pure colours.)
using TColor = qint32;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clBtnFace = -16;
inline constexpr TColor clWindow = -6;
inline constexpr TColor clWindowText = -9;

namespace decor {

// RGB colours come back unchanged; a system colour takes its current value from the palette's active group
// (so a disabled control draws as an enabled one). An unknown system colour is black.
QColor ResolveColor(TColor c, const QPalette& palette);
// The TColor of an RGB value (alpha dropped).
TColor ToTColor(const QColor& c);

class TCanvas {
 public:
  virtual ~TCanvas() = default;
  // Solid pen, copy mode. The fills use only the brush.
  virtual void setPenSolidCopy() = 0;
  // A solid brush: fills, polygons and text cells take this colour.
  virtual void setBrushColor(const QColor& c) = 0;
  // No brush: polygons are only outlined and text leaves its background untouched.
  virtual void setBrushClear() = 0;
  // Pixels from left to right - 1 and top to bottom - 1 take the brush colour; nothing when right <= left or
  // bottom <= top.
  virtual void fillRect(int left, int top, int right, int bottom) = 0;
  // Filled with the brush (when solid) and outlined by a solid black one-pixel pen.
  virtual void polygon(const std::array<QPoint, 4>& points) = 0;
  virtual void setFont(const QFont& font) = 0;
  // Width and height of one line of text in the current font, unturned; an empty text has the line's height.
  virtual QSize textExtent(const QString& text) = 0;
  // One plain line ("&" is drawn), turned counter-clockwise by angle degrees about (x, y), which is the
  // top-left corner of the text's unturned cell. With a solid brush the cell is filled first.
  virtual void textOut(int x, int y, int angle, const QColor& color, const QString& text) = 0;
};

class QPainterCanvas final : public TCanvas {
 public:
  explicit QPainterCanvas(QPainter& painter) : painter_(painter) {}
  void setPenSolidCopy() override;
  void setBrushColor(const QColor& c) override;
  void setBrushClear() override;
  void fillRect(int left, int top, int right, int bottom) override;
  void polygon(const std::array<QPoint, 4>& points) override;
  void setFont(const QFont& font) override;
  QSize textExtent(const QString& text) override;
  void textOut(int x, int y, int angle, const QColor& color, const QString& text) override;

 private:
  QPainter& painter_;
  QColor brush_;
  bool solid_ = false;
  QFont font_;
};

}  // namespace decor
