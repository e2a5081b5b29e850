// The pictures at the device pixel ratio that QT_SCALE_FACTOR sets: CTest runs this binary once per scale.
// At 1 each picture is the 1x drawing itself, at 2 and 3 the drawing made for that ratio pixel for pixel,
// and between them the next larger drawing scaled without blending its colours.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QSet>

#include "About.h"
#include "Pictures.h"
#include "Smiley.h"

namespace {

const QSet<QRgb> kVga16 = {0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080,
                           0xFF008080, 0xFFC0C0C0, 0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00,
                           0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};

qreal scale() {
  return qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qgetenv("QT_SCALE_FACTOR").toDouble() : 1.0;
}

// The drawing in resources/ for this ratio, or a null image between the drawn ratios.
QImage drawn(const QString& name, qreal ratio) {
  if (ratio != 1 && ratio != 2 && ratio != 3) return {};
  const QString file = ratio == 1 ? name : QStringLiteral("%1@%2x").arg(name).arg(int(ratio));
  return QImage(QStringLiteral(TOCSIN_SOURCE_DIR "/resources/%1.xpm").arg(file))
      .convertToFormat(QImage::Format_ARGB32);
}

QImage argb(const QImage& img) {
  return img.convertToFormat(QImage::Format_ARGB32);
}

int strayColours(const QImage& img) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += !kVga16.contains(img.pixel(x, y));
  return n;
}

TEST(Scaled, TheApplicationRunsAtTheScaleAsked) {
  EXPECT_DOUBLE_EQ(qApp->devicePixelRatio(), scale());
}

TEST(Scaled, TheFacePaintsTheDrawingForTheRatio) {
  const qreal ratio = scale();
  const QSize size(qRound(26 * ratio), qRound(26 * ratio));
  TSmiley face;
  for (int m = TSmiley::smHappy; m <= TSmiley::smOoh; ++m) {
    const char* name = MoodBitmapNames[m];
    face.setMood(TSmiley::TMood(m));
    const QImage shown = argb(face.grab().toImage());
    ASSERT_EQ(shown.size(), size) << name;
    const QImage expected = drawn(name, ratio);
    if (!expected.isNull()) {
      EXPECT_EQ(shown, expected) << name;
    } else {
      EXPECT_EQ(strayColours(shown), 0) << name << ": blended colours";
      // The raised edge survives the scaling: white at the top left, dark grey at the bottom right.
      EXPECT_EQ(shown.pixel(size.width() / 2, 0), 0xFFFFFFFF) << name;
      EXPECT_EQ(shown.pixel(size.width() / 2, size.height() - 1), 0xFF808080) << name;
    }
    // What the face holds as its picture stays the 1x drawing.
    EXPECT_EQ(argb(face.Picture().toImage()), drawn(name, 1)) << name;
  }
}

TEST(Scaled, TheAboutBoxAndTheWindowShowTheProgramIconForTheRatio) {
  const qreal ratio = scale();
  QLabel label;
  label.resize(37, 33);
  ShowPicture(&label, *FindPicture("TocsinIcon"));
  const QImage shown = argb(label.pixmap().toImage());
  EXPECT_EQ(shown.size(), QSize(qRound(32 * ratio), qRound(32 * ratio)));
  EXPECT_DOUBLE_EQ(label.pixmap().devicePixelRatio(), ratio);
  if (const QImage expected = drawn("TocsinIcon", ratio); !expected.isNull()) EXPECT_EQ(shown, expected);

  const QIcon icon = ProgramIcon();
  for (int px : {16, 22, 24, 32, 48, 64, 96})
    EXPECT_TRUE(icon.availableSizes().contains(QSize(px, px))) << px;
  if (const QImage expected = drawn("TocsinIcon", ratio); !expected.isNull())
    EXPECT_EQ(argb(icon.pixmap(QSize(32, 32), ratio).toImage()), expected);
}

}  // namespace
