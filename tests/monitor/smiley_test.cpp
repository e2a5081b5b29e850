/*
 * Checks the face and icon drawings pixel by pixel, then the widget that shows the faces. The
 * helper source() reads a drawing from the source tree and converts it to ARGB32, so that pixels
 * compare as plain 0xAARRGGBB numbers, and checkColours() walks such an image and hands back the
 * colours it met. The same source() images then serve as the reference for what LoadBitmap()
 * returns and for what TSmiley paints. The faces are tied to the moods by their position in one
 * array.
 */
#include "Smiley.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QSet>
#include <QTest>

namespace {

// In the order of the moods from smHappy to smOoh: the widget test uses a mood's number as the
// index here, so a change of order must be made in both places.
const char* const kFaces[] = {"smHappy", "smSad", "smShades", "smTongue", "smIndifferent", "smOoh"};

// The 16 standard VGA colours.
const QSet<QRgb> kVga16 = {0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080,
                           0xFF008080, 0xFFC0C0C0, 0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00,
                           0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};

// A drawing that cannot be read gives a null image and no error. Its size is then 0x0, which is
// why the tests that read fixed positions assert the size first.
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
      // EXPECT and not ASSERT: a gtest ASSERT returns without a value, which does not compile in a
      // function that returns a set.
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
    // 25 steps for an edge of 26 pixels: the white edges cover 0 to 24 and the grey ones 1 to 25.
    // The corners (25,0) and (0,25), where light and dark meet, are left out.
    for (int i = 0; i < 25; ++i) {
      EXPECT_EQ(img.pixel(i, 0), 0xFFFFFFFF) << name << " top edge";
      EXPECT_EQ(img.pixel(0, i), 0xFFFFFFFF) << name << " left edge";
      EXPECT_EQ(img.pixel(25, i + 1), 0xFF808080) << name << " right edge";
      EXPECT_EQ(img.pixel(i + 1, 25), 0xFF808080) << name << " bottom edge";
    }
    EXPECT_EQ(img.pixel(1, 1), 0xFFC0C0C0) << name << ": light grey tile";
    EXPECT_EQ(img.pixel(13, 4), 0xFFFFFF00) << name << ": the face's forehead";
    EXPECT_EQ(img.pixel(13, 1), 0xFFC0C0C0) << name << ": round, inside the tile";
    // The raw bytes serve as the identity of a picture, so two equal faces would fall together and
    // the count below would drop under 6. A row is 26 * 4 = 104 bytes, a multiple of four, so no
    // padding with undefined content gets in.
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
    // Scans from row 20 up to row 13. As y grows downwards, the first black pixel found is the
    // lowest one on the screen.
    for (int y = 20; y > 12; --y)
      if (img.pixel(x, y) == 0xFF000000) return y;
    return -1;
  };
  const QImage happy = source("smHappy"), sad = source("smSad");
  // A smaller y is higher up: column 7 is a corner of the mouth, column 12 its middle.
  EXPECT_LT(lowestBlackInColumn(happy, 7), lowestBlackInColumn(happy, 12));
  EXPECT_GT(lowestBlackInColumn(sad, 7), lowestBlackInColumn(sad, 12));
}

TEST(Pictures, ProgramIconIs32By32InTheSixteenColours) {
  const QImage icon = source("TocsinIcon");
  ASSERT_EQ(icon.size(), QSize(32, 32));
  EXPECT_GE(checkColours(icon, "TocsinIcon").size(), 4);
}

// The drawings for other ratios and sizes: each its size, opaque (the folder may be transparent), in the 16
// colours; a face keeps its raised edge one 1x pixel wide at its scale.
TEST(Pictures, DrawnVariantsHaveTheirSizesInTheSixteenColours) {
  struct Case {
    QString file;
    QSize size;
    int faceScale;  // 0: not a face
  };
  QList<Case> cases = {{"TocsinIcon@2x", {64, 64}, 0},   {"TocsinIcon@3x", {96, 96}, 0},
                       {"icons/tocsin-16", {16, 16}, 0}, {"icons/tocsin-22", {22, 22}, 0},
                       {"icons/tocsin-24", {24, 24}, 0}, {"icons/tocsin-48", {48, 48}, 0},
                       {"SetupImage@2x", {238, 518}, 0}, {"DirButton@2x", {64, 32}, 0}};
  // Six faces at two scales add twelve cases, such as "smHappy@2x" at 52x52 and "smHappy@3x" at
  // 78x78.
  for (const char* face : kFaces)
    for (int s : {2, 3}) cases.append({QStringLiteral("%1@%2x").arg(face).arg(s), {26 * s, 26 * s}, s});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    const QImage img = QImage(QStringLiteral(TOCSIN_SOURCE_DIR "/resources/%1.xpm").arg(c.file))
                           .convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(img.size(), c.size);
    // Counted rather than expected pixel by pixel, so a wrong drawing gives one failure and not
    // thousands.
    int strays = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QRgb p = img.pixel(x, y);
        // Full transparency is allowed for the folder alone. A half-transparent pixel is a stray
        // there too, because the palette's entries have alpha 255.
        const bool transparent = c.file.startsWith("DirButton") && qAlpha(p) == 0;
        strays += !transparent && !kVga16.contains(p);
      }
    EXPECT_EQ(strays, 0);
    if (const int s = c.faceScale) {
      const int n = 26 * s;
      // At scale 3, n is 78 and the probes go down column 39: row 2 is the last white row, row 3
      // the first of the tile, row 75 the first of the bottom edge, and row 12 lies in the face.
      EXPECT_EQ(img.pixel(n / 2, s - 1), 0xFFFFFFFF) << "top edge";
      EXPECT_EQ(img.pixel(n / 2, s), 0xFFC0C0C0) << "tile below the top edge";
      EXPECT_EQ(img.pixel(n / 2, n - s), 0xFF808080) << "bottom edge";
      EXPECT_EQ(img.pixel(n / 2, 4 * s), 0xFFFFFF00) << "the face's forehead";
    }
  }
}

// The icon theme tree that the build makes for installing: each PNG the size its directory names and the
// same pixels as its drawing; the scalable one beside them.
TEST(Pictures, IconThemePngsHaveTheSizesTheyClaim) {
  const QString root = QStringLiteral(TOCSIN_ICONS_DIR "/hicolor/");
  const QString name = QStringLiteral(TOCSIN_ICON_NAME);
  const QList<QPair<int, QString>> icons = {
      {16, "icons/tocsin-16"}, {22, "icons/tocsin-22"},   {24, "icons/tocsin-24"},
      {32, "TocsinIcon"},      {48, "icons/tocsin-48"},   {64, "TocsinIcon@2x"},
      {96, "TocsinIcon@3x"},   {128, "icons/tocsin-128"}, {256, "icons/tocsin-256"}};
  for (const auto& [size, drawing] : icons) {
    SCOPED_TRACE(size);
    const QImage png(root + QStringLiteral("%1x%1/apps/%2.png").arg(size).arg(name), "PNG");
    ASSERT_EQ(png.size(), QSize(size, size));
    // Both sides are brought to the same format, because QImage's comparison should see the pixels
    // and not how either file stores them.
    EXPECT_EQ(png.convertToFormat(QImage::Format_ARGB32),
              QImage(QStringLiteral(TOCSIN_SOURCE_DIR "/resources/%1.xpm").arg(drawing))
                  .convertToFormat(QImage::Format_ARGB32));
  }
  QFile svg(root + "scalable/apps/" + name + ".svg");
  ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
  EXPECT_TRUE(svg.readAll().contains("<svg"));
}

TEST(Pictures, ResourcesAreFoundWithoutRegardToCase) {
  for (const char* name : {"smHappy", "SMHAPPY", "smhappy", "SmInDiFfErEnT", "tocsinicon"})
    EXPECT_FALSE(LoadBitmap(name).isNull()) << name;
  // An unknown name and an empty one give a null picture, so a caller can tell a miss by isNull().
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
    // grab() renders the widget without a window being shown, so this compares what is painted,
    // not just the stored mood.
    EXPECT_EQ(face.grab().toImage().convertToFormat(QImage::Format_ARGB32), source(kFaces[m])) << kFaces[m];
  }
  // Read by name through Qt's property system; the loop above has left the last mood set.
  EXPECT_EQ(face.property("Mood").toInt(), TSmiley::smOoh);
}

TEST(Smiley, RightButtonLeavesTheFaceAlone) {
  TSmiley face;
  face.setMood(TSmiley::smHappy);
  QTest::mousePress(&face, Qt::RightButton, {}, QPoint(13, 13));
  // Tested between press and release, so that a face changed by the press and put back by the
  // release would be noticed.
  EXPECT_EQ(face.Mood(), TSmiley::smHappy);
  QTest::mouseRelease(&face, Qt::RightButton, {}, QPoint(13, 13));
  EXPECT_EQ(face.Mood(), TSmiley::smHappy);
}

}  // namespace
