#include "Smiley.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QSet>
#include <QTest>

namespace {

const char* const kFaces[] = {"smHappy", "smSad", "smShades", "smTongue", "smIndifferent", "smOoh"};

// The 16 standard VGA colours.
const QSet<QRgb> kVga16 = {0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080,
                           0xFF008080, 0xFFC0C0C0, 0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00,
                           0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};

QImage source(const char* name) {
  return QImage(QStringLiteral(TOCSIN_SOURCE_DIR "/resources/%1.xpm").arg(name))
      .convertToFormat(QImage::Format_ARGB32);
}

// Every pixel opaque and one of the 16 colours; returns the colours used.
QSet<QRgb> checkColours(const QImage& img, const char* name) {
  QSet<QRgb> used;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb c = img.pixel(x, y);
      EXPECT_EQ(qAlpha(c), 255) << name << " " << x << "," << y;
      EXPECT_TRUE(kVga16.contains(c)) << name << " " << x << "," << y << std::hex << " " << c;
      used.insert(c);
    }
  return used;
}

TEST(Pictures, FacesAre26By26OpaqueVgaTilesWithARaisedEdgeAndAYellowFace) {
  QSet<QByteArray> distinct;
  for (const char* name : kFaces) {
    const QImage img = source(name);
    ASSERT_EQ(img.size(), QSize(26, 26)) << name;
    const QSet<QRgb> used = checkColours(img, name);
    EXPECT_TRUE(used.contains(0xFFFFFF00) && used.contains(0xFF000000))
        << name << ": yellow face, black lines";
    for (int i = 0; i < 25; ++i) {
      EXPECT_EQ(img.pixel(i, 0), 0xFFFFFFFF) << name << " top edge";
      EXPECT_EQ(img.pixel(0, i), 0xFFFFFFFF) << name << " left edge";
      EXPECT_EQ(img.pixel(25, i + 1), 0xFF808080) << name << " right edge";
      EXPECT_EQ(img.pixel(i + 1, 25), 0xFF808080) << name << " bottom edge";
    }
    EXPECT_EQ(img.pixel(1, 1), 0xFFC0C0C0) << name << ": light grey tile";
    EXPECT_EQ(img.pixel(13, 4), 0xFFFFFF00) << name << ": the face's forehead";
    EXPECT_EQ(img.pixel(13, 1), 0xFFC0C0C0) << name << ": round, inside the tile";
    distinct.insert(QByteArray(reinterpret_cast<const char*>(img.constBits()), int(img.sizeInBytes())));
  }
  EXPECT_EQ(distinct.size(), 6);
}

TEST(Pictures, TheMoodsMarksAreThere) {
  EXPECT_TRUE(checkColours(source("smSad"), "smSad").contains(0xFF808000));        // dark-yellow marks
  EXPECT_TRUE(checkColours(source("smShades"), "smShades").contains(0xFFFF0000));  // red rims
  EXPECT_TRUE(checkColours(source("smTongue"), "smTongue").contains(0xFFFF0000));  // red tongue
  // The mouth of the happy face curves up: its corners lie above its middle; the sad one's below.
  auto lowestBlackInColumn = [](const QImage& img, int x) {
    for (int y = 20; y > 12; --y)
      if (img.pixel(x, y) == 0xFF000000) return y;
    return -1;
  };
  const QImage happy = source("smHappy"), sad = source("smSad");
  EXPECT_LT(lowestBlackInColumn(happy, 7), lowestBlackInColumn(happy, 12));
  EXPECT_GT(lowestBlackInColumn(sad, 7), lowestBlackInColumn(sad, 12));
}

TEST(Pictures, ProgramIconIs32By32InTheSixteenColours) {
  const QImage icon = source("TocsinIcon");
  ASSERT_EQ(icon.size(), QSize(32, 32));
  EXPECT_GE(checkColours(icon, "TocsinIcon").size(), 4);
}

TEST(Pictures, ResourcesAreFoundWithoutRegardToCase) {
  for (const char* name : {"smHappy", "SMHAPPY", "smhappy", "SmInDiFfErEnT", "tocsinicon"})
    EXPECT_FALSE(LoadBitmap(name).isNull()) << name;
  EXPECT_TRUE(LoadBitmap("smGrumpy").isNull());
  EXPECT_TRUE(LoadBitmap("").isNull());
  for (const char* name : kFaces)
    EXPECT_EQ(LoadBitmap(name).toImage().convertToFormat(QImage::Format_ARGB32), source(name)) << name;
}

TEST(Smiley, StartsHappyAndShowsThePictureOfEachMood) {
  TSmiley face;
  EXPECT_EQ(face.Mood(), TSmiley::smHappy);
  EXPECT_EQ(face.SavedMood(), TSmiley::smHappy);
  EXPECT_EQ(face.size(), QSize(26, 26));
  for (int m = TSmiley::smHappy; m <= TSmiley::smOoh; ++m) {
    face.setMood(TSmiley::TMood(m));
    EXPECT_EQ(face.Mood(), m);
    EXPECT_EQ(face.grab().toImage().convertToFormat(QImage::Format_ARGB32), source(kFaces[m])) << kFaces[m];
  }
  EXPECT_EQ(face.property("Mood").toInt(), TSmiley::smOoh);
}

TEST(Smiley, RightButtonLeavesTheFaceAlone) {
  TSmiley face;
  face.setMood(TSmiley::smHappy);
  QTest::mousePress(&face, Qt::RightButton, {}, QPoint(13, 13));
  EXPECT_EQ(face.Mood(), TSmiley::smHappy);
  QTest::mouseRelease(&face, Qt::RightButton, {}, QPoint(13, 13));
  EXPECT_EQ(face.Mood(), TSmiley::smHappy);
}

}  // namespace
