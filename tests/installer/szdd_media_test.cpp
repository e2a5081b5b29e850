// The installation media that the build made: each compressed file expands, with libmspack, to its source.
#include <gtest/gtest.h>
#include <mspack.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdio>

#include "Install.h"
#include "desktopmenu.h"
#include "support.h"

namespace {

QString media(const char* name) {
  return QStringLiteral(MEDIA_DIR "/") + name;
}

// Expands an SZDD file with libmspack: its bytes, empty when it does not expand.
QByteArray expand(const QString& packed) {
  QTemporaryDir dir;
  const QByteArray in = QFile::encodeName(packed), out = QFile::encodeName(dir.filePath("expanded"));
  msszdd_decompressor* d = mspack_create_szdd_decompressor(nullptr);
  if (!d) return {};
  msszddd_header* h = d->open(d, in.constData());
  const bool ok = h && d->extract(d, h, out.constData()) == MSPACK_ERR_OK;
  if (h) d->close(d, h);
  mspack_destroy_szdd_decompressor(d);
  return ok ? support::ReadFile(QFile::decodeName(out)) : QByteArray();
}

// The section names of a 64-bit little-endian ELF file; empty when it is not one.
QStringList elfSections(const QByteArray& elf) {
  const auto u16 = [&](qsizetype at) {
    return at + 2 <= elf.size() ? qFromLittleEndian<quint16>(elf.constData() + at) : 0;
  };
  const auto u32 = [&](qsizetype at) {
    return at + 4 <= elf.size() ? qFromLittleEndian<quint32>(elf.constData() + at) : 0;
  };
  const auto u64 = [&](qsizetype at) {
    return at + 8 <= elf.size() ? qFromLittleEndian<quint64>(elf.constData() + at) : 0;
  };
  if (!elf.startsWith("\x7f"
                      "ELF") ||
      elf.size() < 64 || elf[4] != 2 || elf[5] != 1)
    return {};
  const quint64 shoff = u64(0x28);
  const quint16 shentsize = u16(0x3A), shnum = u16(0x3C), shstrndx = u16(0x3E);
  if (shentsize < 64 || shstrndx >= shnum || shoff + quint64(shnum) * shentsize > quint64(elf.size()))
    return {};
  const quint64 strings = u64(shoff + quint64(shstrndx) * shentsize + 0x18);
  QStringList names;
  for (quint16 i = 0; i < shnum; ++i) {
    const quint64 at = strings + u32(shoff + quint64(i) * shentsize);
    if (at >= quint64(elf.size())) return {};
    names << QString::fromLatin1(elf.constData() + at);
  }
  return names;
}

// Expands an SZDD file with libmspack; checks the header's last character on the way.
void expectExpandsTo(const QString& packed, char lastChar, const QString& source) {
  const QByteArray want = support::ReadFile(source);
  ASSERT_FALSE(want.isEmpty()) << source.toStdString();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray in = QFile::encodeName(packed), out = QFile::encodeName(dir.filePath("expanded"));
  msszdd_decompressor* d = mspack_create_szdd_decompressor(nullptr);
  ASSERT_NE(d, nullptr);
  msszddd_header* h = d->open(d, in.constData());
  ASSERT_NE(h, nullptr) << packed.toStdString() << ": libmspack error " << d->last_error(d);
  EXPECT_EQ(h->missing_char, lastChar);
  EXPECT_EQ(h->length, want.size());
  EXPECT_EQ(d->extract(d, h, out.constData()), MSPACK_ERR_OK);
  d->close(d, h);
  mspack_destroy_szdd_decompressor(d);
  EXPECT_TRUE(support::ReadFile(QFile::decodeName(out)) == want);
}

}  // namespace

TEST(SzddMedia, DescriptionFileIsShortPlainText) {
  const QByteArray diz = support::ReadFile(media("File_id.diz"));
  EXPECT_EQ(diz, support::ReadFile(TOCSIN_SOURCE_DIR "/resources/File_id.diz"));
  ASSERT_FALSE(diz.isEmpty());
  const QList<QByteArray> lines = diz.trimmed().split('\n');
  EXPECT_LE(lines.size(), 10);
  for (const QByteArray& line : lines) {
    EXPECT_LE(line.size(), 45) << line.constData();
    for (char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << line.constData();
  }
}

TEST(SzddMedia, ProgramIsCompressedWithItsLastCharacter) {
  expectExpandsTo(media("Tocsin.ex_"), 'e', MEDIA_TOCSIN);
}

TEST(SzddMedia, HelpFileIsCompressedWithItsLastCharacter) {
  expectExpandsTo(media("Tocsin.hl_"), 'p', MEDIA_HELP);
}

// The menu item's StartupWMClass comes from the program's window-class note: the media's own program, as an
// install expands it, carries it (a Release link keeps it too, being retained).
TEST(SzddMedia, ExpandedProgramCarriesTheWindowClassNote) {
  QTemporaryDir dir;
  ASSERT_TRUE(support::WriteFile(dir.path() + "/Tocsin.exe", expand(media("Tocsin.ex_"))));
  EXPECT_EQ(desktopmenu::WindowClassOf(dir.path() + "/Tocsin.exe"), TOCSIN_APP_ID);
}

TEST(SzddMedia, SetupIsARealExecutableFile) {
  const QFileInfo copy(media("setup"));
  EXPECT_TRUE(copy.isFile());
  EXPECT_FALSE(copy.isSymLink());
  EXPECT_TRUE(copy.isExecutable());
}

// The options page asks for 300 Kb (minimum install) and 500 Kb (full install): the files as they are
// installed must fit.
TEST(SzddMedia, InstalledFilesFitInTheSizesThePageStates) {
  const qint64 program = expand(media("Tocsin.ex_")).size(), help = expand(media("Tocsin.hl_")).size();
  const qint64 description = support::ReadFile(media("File_id.diz")).size();
  ASSERT_GT(program, 0);
  ASSERT_GT(help, 0);
  // The page states 300 and 500 Kb, or more when the files do not fit them.
  const qint32 minimum = KindKb(QStringLiteral(MEDIA_DIR "/"), false, 300),
               full = KindKb(QStringLiteral(MEDIA_DIR "/"), true, 500);
  EXPECT_GE(minimum, 300);
  EXPECT_GE(full, 500);
  EXPECT_LE(program + description, qint64(minimum) * 1000) << program << " + " << description;
  EXPECT_LE(program + description + help, qint64(full) * 1000)
      << program << " + " << description << " + " << help;
  std::printf("minimum install %lld bytes, page states %d Kb; full %lld bytes, %d Kb\n",
              static_cast<long long>(program + description), minimum,
              static_cast<long long>(program + description + help), full);
}

TEST(SzddMedia, ProgramsCarryNoDebugInformation) {
  for (const auto& [name, bytes] : {std::pair{"Tocsin.exe", expand(media("Tocsin.ex_"))},
                                    std::pair{"setup", support::ReadFile(media("setup"))}}) {
    const QStringList sections = elfSections(bytes);
    EXPECT_TRUE(sections.contains(".text")) << name;  // read as ELF at all
    for (const QString& s : sections)
      EXPECT_FALSE(s.startsWith(".debug") || s.startsWith(".zdebug")) << name << ": " << s.toStdString();
  }
}
