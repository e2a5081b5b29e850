#pragma once
// Pictures compiled in as XPM arrays and drawn for several device pixel ratios. The arrays are decoded by
// QImage's XPM parser, so no image reader plugin is ever opened for them.
#include <QIcon>
#include <QPixmap>

class QLabel;

// One picture as drawn at 1 time its size and, where drawn, at 2 and 3 times.
struct DrawnPicture {
  const char* const* x1 = nullptr;
  const char* const* x2 = nullptr;
  const char* const* x3 = nullptr;
  // Between the drawn ratios the next larger drawing is scaled down: pixel art without filtering (its
  // outlines stay solid), a dithered picture smoothly (nearest-neighbour turns its dither into stripes).
  enum Scaling { PixelArt, Smooth } scaling = PixelArt;
};

// The picture for a device pixel ratio: at 1 (or less) the 1x drawing itself; at 2 and 3 that drawing; at
// any other ratio the next larger drawing (or the largest) scaled to round(size * ratio) pixels. The
// pixmap's devicePixelRatio is that ratio, so it paints at the 1x logical size. Decoded once per picture
// and ratio; a null pixmap when x1 is null.
QPixmap PictureAt(const DrawnPicture& picture, qreal devicePixelRatio);

// An icon that holds each drawing given (for example one per size of a program icon); QIcon::pixmap(size,
// ratio) picks among them.
QIcon PictureIcon(std::initializer_list<const char* const*> drawings);

// Shows the picture in the label at the label's device pixel ratio, and again whenever the label moves to
// a screen of another ratio.
void ShowPicture(QLabel* label, const DrawnPicture& picture);
