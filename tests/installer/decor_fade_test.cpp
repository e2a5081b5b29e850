// The colour fade: band grid, colours and directions rendered into images; defaults, alignment, repaints.
#include <gtest/gtest.h>

#include <QImage>
#include <QMetaClassInfo>
#include <QMetaProperty>
#include <QPainter>
#include <QTest>
#include <functional>

#include "Tcolrfad.h"
#include "decor_recorder.h"
#include "fakes.h"
#include "support.h"

namespace {

using Dir = TColorFade::TDirection;
using Clr = TColorFade::TBackClrs;

// Opaque, because QImage::pixel() gives alpha 255 for Format_RGB32 and the zero-size test compares
// whole pixels with it. No case here expects this colour from a fade, so a pixel that still holds
// it was not painted.
constexpr QRgb kSentinel = 0xFF123456;

// Vertical bands lie side by side, so the fade runs along x and its length is the control's width.
// paintFade() and pixel() both swap their axes by this answer and have to agree on it.
bool vertical(Dir d) {
  return d == TColorFade::bdLeft || d == TColorFade::bdRight || d == TColorFade::bdVertIn ||
         d == TColorFade::bdVertOut;
}
// These directions run to the middle and back, so a level changes twice as fast per band as in the
// four linear ones.
bool mirrored(Dir d) {
  return d == TColorFade::bdHorzIn || d == TColorFade::bdHorzOut || d == TColorFade::bdVertIn ||
         d == TColorFade::bdVertOut;
}
// Here band 0 is black and the level climbs from there. The other four directions start on the
// full colour and take the complement, 255 - step.
bool startsBlack(Dir d) {
  return d == TColorFade::bdDown || d == TColorFade::bdRight || d == TColorFade::bdHorzIn ||
         d == TColorFade::bdVertIn;
}

// The level that a band carries in every channel that is 255 in the colour: linear fades move one level a
// band; mirrored ones two, back again from band 128 (band 255 ends on the start colour, like band 0).
int levelOfBand(Dir d, int band) {
  int step = band;
  // Band 127 gives 254 and band 128 gives 2 * (254 - 128) = 252, the same as band 126, so the peak
  // belongs to one band. Step 255 is never reached: an "in" fade peaks at 254 and an "out" fade
  // bottoms at 255 - 254 = 1, not black. Band 255 needs its own case, as the formula would give
  // -2.
  if (mirrored(d)) step = band <= 127 ? 2 * band : band <= 254 ? 2 * (254 - band) : 0;
  return startsBlack(d) ? step : 255 - step;
}

// A channel that is zero in the full colour stays zero and any other takes the level: level 10 of
// a colour with full green and blue gives (0, 10, 10). This fits colours whose channels are either
// 0 or 255.
QRgb colourOfLevel(Clr c, int level) {
  const QRgb full = TColorFade::rgbOf(c);
  return qRgb(qRed(full) ? level : 0, qGreen(full) ? level : 0, qBlue(full) ? level : 0);
}

// Paints a fade of length x across (rows for horizontal bands, columns for vertical ones) into an image two
// pixels larger each way, prefilled with a sentinel that must stay outside the control.
QImage paintFade(Dir d, Clr c, int length, int across) {
  QWidget parent;
  TColorFade fade(&parent);
  fade.setDirection(d);
  fade.setColor(c);
  // The size is set by hand after construction, since the control takes its parent's size by
  // itself. The parent is never shown or resized here, so the given size holds while painting.
  const QSize size = vertical(d) ? QSize(length, across) : QSize(across, length);
  fade.resize(size);
  // The control's origin is the image's origin, so the two spare pixels lie at the right and the
  // bottom, where a fill that is too long or too wide would show.
  QImage img(size + QSize(2, 2), QImage::Format_RGB32);
  img.fill(kSentinel);
  QPainter painter(&img);
  decor::QPainterCanvas canvas(painter);
  fade.paintOn(canvas);
  return img;
}

// Line i of the fade axis (a row, or a column for vertical bands) at cross position j.
QRgb pixel(const QImage& img, bool vert, int line, int j) {
  // The alpha byte is masked off, so expected colours must be masked with 0xFFFFFF as well before
  // they are compared.
  return (vert ? img.pixel(line, j) : img.pixel(j, line)) & 0xFFFFFF;
}

struct LineCase {
  const char* name;
  Dir dir;
  Clr colour;
  int length;
  std::function<int(int line)> bandOf;  // the band that each line of the axis shows
};

// The expected bands agree with band b running from b * length / 256 up to (b + 1) * length / 256,
// both rounded with halves up. At height 1, band 127 runs from 0.496 to 0.5, that is from 0 to 1,
// and takes the row. At height 255, band 128 runs from 127.5 to 128.496, both rounding to 128, so
// it is empty and row 128 shows band 129.
const LineCase kLineCases[] = {
    {"height 1 up: band 127", TColorFade::bdUp, TColorFade::clBlue, 1, [](int) { return 127; }},
    {"height 1 down: band 127", TColorFade::bdDown, TColorFade::clBlue, 1, [](int) { return 127; }},
    {"height 2: bands 63 and 191", TColorFade::bdUp, TColorFade::clBlue, 2,
     [](int r) { return r == 0 ? 63 : 191; }},
    {"height 3: bands 42, 127, 213", TColorFade::bdDown, TColorFade::clBlue, 3,
     [](int r) {
       return std::array{42, 127, 213}[r];
     }},
    {"height 256: one row a band", TColorFade::bdDown, TColorFade::clBlue, 256, [](int r) { return r; }},
    {"height 255: band 128 empty", TColorFade::bdUp, TColorFade::clBlue, 255,
     [](int r) { return r < 128 ? r : r + 1; }},
    {"height 257: band 127 two rows", TColorFade::bdDown, TColorFade::clBlue, 257,
     [](int r) { return r <= 127 ? r : r - 1; }},
    {"white greys", TColorFade::bdDown, TColorFade::clWhite, 256, [](int r) { return r; }},
    {"horz in, 256", TColorFade::bdHorzIn, TColorFade::clBlue, 256, [](int r) { return r; }},
    {"horz out, white, 256", TColorFade::bdHorzOut, TColorFade::clWhite, 256, [](int r) { return r; }},
    // At 128 only the even bands have a row: the middle rows 63 and 64 show bands 126 and 128.
    {"horz in, 128", TColorFade::bdHorzIn, TColorFade::clBlue, 128, [](int r) { return 2 * r; }},
    {"horz out, 128", TColorFade::bdHorzOut, TColorFade::clAqua, 128, [](int r) { return 2 * r; }},
    {"horz in, 257: band 255 has a row", TColorFade::bdHorzIn, TColorFade::clFuchsia, 257,
     [](int r) { return r <= 127 ? r : r - 1; }},
    {"width 1 left", TColorFade::bdLeft, TColorFade::clRed, 1, [](int) { return 127; }},
    {"width 3 right", TColorFade::bdRight, TColorFade::clLime, 3,
     [](int c) {
       return std::array{42, 127, 213}[c];
     }},
    {"width 255 left", TColorFade::bdLeft, TColorFade::clYellow, 255,
     [](int c) { return c < 128 ? c : c + 1; }},
    {"width 256 right white", TColorFade::bdRight, TColorFade::clWhite, 256, [](int c) { return c; }},
    {"vert in, 256", TColorFade::bdVertIn, TColorFade::clBlue, 256, [](int c) { return c; }},
    {"vert out, white, 256", TColorFade::bdVertOut, TColorFade::clWhite, 256, [](int c) { return c; }},
    {"vert in, 128", TColorFade::bdVertIn, TColorFade::clRed, 128, [](int c) { return 2 * c; }},
};

TEST(DecorFade, EveryLineTakesItsBandsColourAndNothingSpills) {
  for (const auto& k : kLineCases) {
    SCOPED_TRACE(k.name);
    const bool vert = vertical(k.dir);
    const int across = 5;
    const QImage img = paintFade(k.dir, k.colour, k.length, across);
    for (int line = 0; line < k.length; ++line) {
      const QRgb want = colourOfLevel(k.colour, levelOfBand(k.dir, k.bandOf(line))) & 0xFFFFFF;
      for (int j = 0; j < across; ++j)
        ASSERT_EQ(pixel(img, vert, line, j), want)
            << "line " << line << " at " << j << " band " << k.bandOf(line);
    }
    // The two margin loops together cover the border: this one the strip beside the fade along its
    // whole axis, the next one the lines past its end.
    for (int line = 0; line < k.length + 2; ++line)
      for (int j = across; j < across + 2; ++j) ASSERT_EQ(pixel(img, vert, line, j), kSentinel & 0xFFFFFF);
    for (int line = k.length; line < k.length + 2; ++line)
      for (int j = 0; j < across + 2; ++j) ASSERT_EQ(pixel(img, vert, line, j), kSentinel & 0xFFFFFF);
  }
}

TEST(DecorFade, LevelsAtTheEdgesAndTheMiddle) {
  struct Case {
    const char* name;
    Dir dir;
    Clr colour;
    int length, line;
    QRgb want;
  };
  // These levels are written out as numbers, so they check the control without levelOfBand(). At
  // height 1 the row shows band 127, which is 255 - 127 = 128 going up and 127 going down.
  const Case cases[] = {
      {"height 1 up is (0,0,128)", TColorFade::bdUp, TColorFade::clBlue, 1, 0, qRgb(0, 0, 128)},
      {"height 1 down is (0,0,127)", TColorFade::bdDown, TColorFade::clBlue, 1, 0, qRgb(0, 0, 127)},
      {"up starts at full blue", TColorFade::bdUp, TColorFade::clBlue, 447, 0, qRgb(0, 0, 255)},
      {"up ends black", TColorFade::bdUp, TColorFade::clBlue, 447, 446, qRgb(0, 0, 0)},
      {"horz in row 127 is 254", TColorFade::bdHorzIn, TColorFade::clBlue, 256, 127, qRgb(0, 0, 254)},
      {"horz in row 128 is 252", TColorFade::bdHorzIn, TColorFade::clBlue, 256, 128, qRgb(0, 0, 252)},
      {"horz in row 254 is black", TColorFade::bdHorzIn, TColorFade::clBlue, 256, 254, qRgb(0, 0, 0)},
      {"horz out row 0 white", TColorFade::bdHorzOut, TColorFade::clWhite, 256, 0, qRgb(255, 255, 255)},
      {"horz out row 254 white", TColorFade::bdHorzOut, TColorFade::clWhite, 256, 254, qRgb(255, 255, 255)},
      {"horz out row 127 is (1,1,1)", TColorFade::bdHorzOut, TColorFade::clWhite, 256, 127, qRgb(1, 1, 1)},
      {"horz in 128: rows 63 and 64 alike", TColorFade::bdHorzIn, TColorFade::clBlue, 128, 64,
       qRgb(0, 0, 252)},
      {"horz in 128: row 63", TColorFade::bdHorzIn, TColorFade::clBlue, 128, 63, qRgb(0, 0, 252)},
      {"band 255 of horz in ends black", TColorFade::bdHorzIn, TColorFade::clBlue, 256, 255, qRgb(0, 0, 0)},
      {"band 255 of vert out ends full", TColorFade::bdVertOut, TColorFade::clLime, 512, 511,
       qRgb(0, 255, 0)},
  };
  for (const auto& k : cases) {
    const QImage img = paintFade(k.dir, k.colour, k.length, 2);
    EXPECT_EQ(pixel(img, vertical(k.dir), k.line, 1), k.want & 0xFFFFFF) << k.name;
  }
}

// The worked example: bdDown, clBlue, 480 rows.
TEST(DecorFade, FourHundredEightyRowsDown) {
  const QImage img = paintFade(TColorFade::bdDown, TColorFade::clBlue, 480, 3);
  const std::pair<int, int> rows[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1},     {4, 2},     {5, 2},     {6, 3},
                                      {7, 3}, {8, 4}, {9, 5}, {476, 254}, {477, 254}, {478, 255}, {479, 255}};
  // For bdDown the level equals the band number. A band is 480 / 256 = 1.875 rows high, so band 3
  // ends at 7.5, rounded to 8, and band 4 ends at 9.375, rounded to 9, which leaves it row 8
  // alone.
  for (auto [row, level] : rows) EXPECT_EQ(pixel(img, false, row, 0), qRgb(0, 0, level) & 0xFFFFFF) << row;
  // 224 bands of two rows and 32 of one (bands 4, 12, ..., 252); every level 0..255 appears once.
  std::vector<int> rowsOfLevel(256, 0);
  for (int r = 0; r < 480; ++r) {
    const QRgb p = pixel(img, false, r, 0);
    ASSERT_EQ(qRed(p) + qGreen(p), 0);
    ++rowsOfLevel[qBlue(p)];
  }
  int ones = 0, twos = 0;
  for (int level = 0; level < 256; ++level) {
    if (rowsOfLevel[level] == 1) {
      ++ones;
      // Eight bands take exactly 15 rows, so the pattern repeats every eight levels, with seven
      // bands of two rows and one of a single row.
      EXPECT_EQ(level % 8, 4) << level;
    } else {
      // A level that no row shows has a count of 0 and fails here too.
      EXPECT_EQ(rowsOfLevel[level], 2) << level;
      ++twos;
    }
  }
  EXPECT_EQ(ones, 32);
  EXPECT_EQ(twos, 224);
}

TEST(DecorFade, ZeroLengthOrZeroWidthDrawsNothing) {
  // Counts through the enumerators as integers, so bdUp has to stay the first direction and
  // bdVertOut the last.
  for (int d = TColorFade::bdUp; d <= TColorFade::bdVertOut; ++d) {
    for (QSize size : {QSize(0, 40), QSize(40, 0), QSize(0, 0)}) {
      QWidget parent;
      TColorFade fade(&parent);
      fade.setDirection(Dir(d));
      fade.resize(size);
      decortest::Recorder rec;
      fade.paintOn(rec);
      QImage img(42, 42, QImage::Format_RGB32);
      img.fill(kSentinel);
      {
        // The inner scope ends the painter before the image's pixels are read.
        QPainter painter(&img);
        decor::QPainterCanvas canvas(painter);
        fade.paintOn(canvas);
      }
      for (int y = 0; y < 42; ++y)
        for (int x = 0; x < 42; ++x)
          ASSERT_EQ(img.pixel(x, y), kSentinel) << d << " " << size.width() << "x" << size.height();
    }
  }
}

// One pen setting, then 256 brush-and-fill pairs on the grid, bands in the order of each routine.
TEST(DecorFade, BandsAreFilledInTheirRoutinesOrder) {
  QWidget parent;
  TColorFade fade(&parent);
  // 512 rows make each band exactly two rows high, so no band is empty and half a fill's top is
  // its band number.
  fade.resize(10, 512);
  fade.setDirection(TColorFade::bdHorzOut);
  decortest::Recorder rec;
  fade.paintOn(rec);
  ASSERT_EQ(rec.ops.size(), 1u + 2 * 256);
  EXPECT_EQ(rec.ops[0].kind, decortest::Op::Pen);
  std::vector<int> order;
  // After the pen at index 0, brushes stand at odd indices and their fills at the even ones that
  // follow, hence the step of two.
  for (size_t i = 1; i < rec.ops.size(); i += 2) {
    ASSERT_EQ(rec.ops[i].kind, decortest::Op::Brush);
    ASSERT_EQ(rec.ops[i + 1].kind, decortest::Op::Fill);
    const QRect r = rec.ops[i + 1].rect;
    EXPECT_EQ(r.left(), 0);
    EXPECT_EQ(r.width(), 10);
    EXPECT_EQ(r.height(), 2);
    order.push_back(r.top() / 2);
  }
  for (int i = 0; i < 128; ++i) EXPECT_EQ(order[i], i);
  // The second half is filled from the far edge inwards: 255 first, then down to 128 at the
  // middle.
  for (int i = 0; i < 128; ++i) EXPECT_EQ(order[128 + i], 255 - i);
}

TEST(DecorFade, DefaultsAndPublishedProperties) {
  QWidget parent;
  TColorFade fade(&parent);
  EXPECT_EQ(fade.Direction(), TColorFade::bdUp);
  EXPECT_EQ(fade.Color(), TColorFade::clBlue);
  const QMetaObject* mo = fade.metaObject();
  // propertyOffset() skips what the base classes declare, so the count covers the class's own two
  // properties. The checks below also fix their order of declaration.
  ASSERT_EQ(mo->propertyCount() - mo->propertyOffset(), 2);
  EXPECT_STREQ(mo->property(mo->propertyOffset()).name(), "Direction");
  EXPECT_STREQ(mo->property(mo->propertyOffset() + 1).name(), "Color");
  EXPECT_STREQ(mo->classInfo(mo->indexOfClassInfo("default:Direction")).value(), "bdUp");
  EXPECT_STREQ(mo->classInfo(mo->indexOfClassInfo("default:Color")).value(), "clBlue");
  // A layout sets them by member name.
  EXPECT_TRUE(fade.setProperty("Direction", QVariant::fromValue(TColorFade::bdHorzIn)));
  EXPECT_EQ(fade.Direction(), TColorFade::bdHorzIn);
  // Direction now differs from its default and has to be stored, while the untouched Color does
  // not.
  EXPECT_TRUE(fade.isDirectionStored());
  EXPECT_FALSE(fade.isColorStored());
}

TEST(DecorFade, FillsTheParentFollowsItAndRepaintsAtOnceOnEveryWrite) {
  QWidget parent;
  parent.resize(300, 200);
  TColorFade fade(&parent);
  support::PaintCounter counter(&fade);
  EXPECT_EQ(fade.geometry(), QRect(0, 0, 300, 200));
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  // The first paint must be over before the counting starts, or it could be taken for one caused
  // by a write.
  TOCSIN_WAIT_UNTIL(counter.paints > 0);

  // Each write paints before it returns, also when the value is the one already held.
  for (int round = 0; round < 2; ++round) {
    // No events are processed between this reading and the check after the setter, so a paint that
    // was merely scheduled with update() would not be counted.
    int before = counter.paints;
    fade.setDirection(TColorFade::bdUp);
    EXPECT_EQ(counter.paints, before + 1);
    before = counter.paints;
    fade.setColor(TColorFade::clBlue);
    EXPECT_EQ(counter.paints, before + 1);
  }

  // A size given directly gives way to the parent's client area when the parent changes.
  fade.resize(10, 10);
  parent.resize(420, 260);
  TOCSIN_WAIT_EQ(fade.geometry(), QRect(0, 0, 420, 260));

  // The real paint path: the top row full blue, the bottom black.
  const QImage shot = fade.grab().toImage();
  // grab() renders at the widget's device pixel ratio, so this size, and the pixel positions
  // below, hold at a ratio of 1.
  ASSERT_EQ(shot.size(), QSize(420, 260));
  EXPECT_EQ(shot.pixel(7, 0) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(shot.pixel(400, 259) & 0xFFFFFF, 0x000000u);
}

}  // namespace
