// The installation media that the build made: each compressed file expands, with libmspack, to its source.
#include <gtest/gtest.h>
#include <mspack.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "support.h"

namespace {

// Checks the files in the media directory against the files they were made from. The compressed
// ones pass through expectExpandsTo, which unpacks them into a temporary directory with libmspack
// and compares the bytes; the description file and setup are compared directly.
QString media(const char* name) {
  return QStringLiteral(MEDIA_DIR "/") + name;
}

// Expands an SZDD file with libmspack; checks the header's last character on the way.
void expectExpandsTo(const QString& packed, char lastChar, const QString& source) {
  const QByteArray want = support::readFile(source);
  // An empty or unreadable source would make the comparison at the end meaningless.
  ASSERT_FALSE(want.isEmpty()) << source.toStdString();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // libmspack takes file names as C strings, so both encoded names are kept in variables that
  // outlive the calls.
  const QByteArray in = QFile::encodeName(packed), out = QFile::encodeName(dir.filePath("expanded"));
  msszdd_decompressor* d = mspack_create_szdd_decompressor(nullptr);
  ASSERT_NE(d, nullptr);
  msszddd_header* h = d->open(d, in.constData());
  ASSERT_NE(h, nullptr) << packed.toStdString() << ": libmspack error " << d->last_error(d);
  EXPECT_EQ(h->missing_char, lastChar);
  EXPECT_EQ(h->length, want.size());
  EXPECT_EQ(d->extract(d, h, out.constData()), MSPACK_ERR_OK);
  // The header belongs to the decompressor, so it is closed before the decompressor is destroyed.
  d->close(d, h);
  mspack_destroy_szdd_decompressor(d);
  EXPECT_TRUE(support::readFile(QFile::decodeName(out)) == want);
}

}  // namespace

TEST(SzddMedia, DescriptionFileIsShortPlainText) {
  const QByteArray diz = support::readFile(media("File_id.diz"));
  EXPECT_EQ(diz, support::readFile(TOCSIN_SOURCE_DIR "/resources/File_id.diz"));
  ASSERT_FALSE(diz.isEmpty());
  // Trimming first keeps the final newline from counting as one more, empty line.
  const QList<QByteArray> lines = diz.trimmed().split('\n');
  EXPECT_LE(lines.size(), 10);
  for (const QByteArray& line : lines) {
    EXPECT_LE(line.size(), 45) << line.constData();
    // Only printable ASCII passes, so tabs and carriage returns fail, and the 45 bytes above equal
    // 45 characters.
    for (char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << line.constData();
  }
}

TEST(SzddMedia, ProgramIsCompressedWithItsLastCharacter) {
  expectExpandsTo(media("Tocsin.ex_"), 'e', MEDIA_TOCSIN);
}

TEST(SzddMedia, HelpFileIsCompressedWithItsLastCharacter) {
  expectExpandsTo(media("Tocsin.hl_"), 'p', MEDIA_HELP);
}

TEST(SzddMedia, SetupIsARealExecutableCopy) {
  const QFileInfo copy(media("setup"));
  EXPECT_TRUE(copy.isFile());
  // isFile() follows links and is true for a link to a file, so a link has to be ruled out
  // separately.
  EXPECT_FALSE(copy.isSymLink());
  EXPECT_TRUE(copy.isExecutable());
  EXPECT_TRUE(support::readFile(copy.filePath()) == support::readFile(MEDIA_SETUP));
}
