// The SZDD codec against the format: hand-made streams, round trips, damaged files and the LZCopy contract.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "bytes.h"
#include "lzcopy.h"
#include "support.h"

namespace {

QByteArray header(quint32 length, char mode = 'A', char lastChar = 0) {
  QByteArray h("SZDD\x88\xF0\x27\x33", 8);
  h += mode;
  h += lastChar;
  for (int i = 0; i < 4; ++i) h += char(length >> (8 * i));
  return h;
}

struct Expanded {
  qint32 result;
  QByteArray out;
};

Expanded expand(const QByteArray& file) {
  Expanded e;
  bytes::MemorySource src(file);
  bytes::MemorySink sink(e.out);
  e.result = szdd::Expand(src, sink);
  return e;
}

QByteArray compress(const QByteArray& data, char lastChar = 0) {
  QByteArray out;
  bytes::MemorySink sink(out);
  EXPECT_EQ(szdd::Compress(data, sink, lastChar), out.size());
  return out;
}

QByteArray fixture(const char* name) {
  QFile f(QStringLiteral(TOCSIN_SOURCE_DIR "/tests/data/") + name);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
  return f.readAll();
}

}  // namespace

// Streams written by hand from the format, so the expander is checked against it and not against our
// compressor.
TEST(SzddExpand, HandMadeStreamsDecodeAsTheFormatSays) {
  struct Case {
    const char* name;
    QByteArray stream;
    QByteArray want;
  };
  const Case cases[] = {
      {"literals only",
       QByteArray("\xFF"
                  "abcdefgh"
                  "\x01"
                  "i",
                  11),
       "abcdefghi"},
      // Position 0 still holds the initial spaces.
      {"reference into the initial spaces", QByteArray("\x00\x00\x00", 3), "   "},
      // Position 4080 is where the output starts: a reference to it before anything is written reads spaces.
      {"reference at the write position", QByteArray("\x00\xF0\xFF", 3), "                  "},
      // "abc" lands at 4080..4082; a reference from 4080 of length 7 overlaps what it writes.
      {"overlapping reference",
       QByteArray("\x07"
                  "abc"
                  "\xF0\xF4",
                  6),
       "abcabcabca"},
      // Sixteen literals fill 4080..4095, "GH" wraps to 0..1; a reference from 4094 reads across the wrap.
      {"reference across the wrap",
       QByteArray("\xFF"
                  "01234567"
                  "\xFF"
                  "89ABCDEF"
                  "\x03"
                  "GH"
                  "\xFE\xF1",
                  23),
       "0123456789ABCDEFGHEFGH"},
      {"longest reference",
       QByteArray("\x01"
                  "z"
                  "\xF0\xFF",
                  4),
       QByteArray(19, 'z')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Expected lengths are the announced ones; streams that hold more are cut there.
    auto e = expand(header(quint32(c.want.size())) + c.stream);
    EXPECT_EQ(e.result, c.want.size());
    EXPECT_EQ(e.out, c.want);
  }
}

namespace {

QByteArray randomBytes(qsizetype n, quint32 seed) {
  QByteArray b(n, Qt::Uninitialized);
  QRandomGenerator g(seed);
  for (auto& c : b) c = char(g.bounded(256));
  return b;
}

// Words from a small vocabulary: compresses like prose.
QByteArray textLike(qsizetype n, quint32 seed) {
  static const char* words[] = {"the ",  "server ", "answers ",  "echo ",   "port ",
                                "face ", "smiles ", "when ",     "Tocsin ", "checks\r\n",
                                "at ",   "an ",     "interval ", "of ",     "seconds. "};
  QRandomGenerator g(seed);
  QByteArray b;
  while (b.size() < n) b += words[g.bounded(int(std::size(words)))];
  b.truncate(n);
  return b;
}

}  // namespace

// Inputs whose sizes sit on the window's edges, runs that match the initial spaces, and the compressor's
// block size (65536) crossed with matches straddling it.
TEST(SzddRoundTrip, EveryInputComesBackExactly) {
  QByteArray binary;
  for (int i = 0; i < 70000; ++i) binary += char((i * 7) ^ (i >> 5));
  const std::pair<const char*, QByteArray> cases[] = {
      {"empty", QByteArray()},
      {"one byte", QByteArray("x")},
      {"window minus one", randomBytes(4095, 1)},
      {"window", textLike(4096, 2)},
      {"window plus one", textLike(4097, 3)},
      {"spaces", QByteArray(5000, ' ')},
      {"zeros", QByteArray(200000, '\0')},
      {"text", textLike(300000, 4)},
      {"binary", binary},
      {"random", randomBytes(100000, 5)},
      {"repeat at the window's distance", randomBytes(4096, 6).repeated(3)},
  };
  for (const auto& [name, data] : cases) {
    SCOPED_TRACE(name);
    const QByteArray packed = compress(data, 'e');
    ASSERT_GE(packed.size(), szdd::kHeaderSize);
    EXPECT_EQ(packed.left(szdd::kHeaderSize), header(quint32(data.size()), 'A', 'e'));
    auto e = expand(packed);
    EXPECT_EQ(e.result, data.size());
    EXPECT_TRUE(e.out == data);
  }
}

TEST(SzddRoundTrip, CompressesRedundantData) {
  // Not a speed or ratio figure (those are benchmarks): only that references are used at all.
  EXPECT_LT(compress(QByteArray(100000, '\0')).size(), 100000 / 8);
  EXPECT_LT(compress(textLike(100000, 7)).size(), 100000 / 2);
  // Incompressible data costs one control byte per eight literals.
  EXPECT_LE(compress(randomBytes(80000, 8)).size(), szdd::kHeaderSize + 90000);
}

TEST(SzddLastChar, IsTheNamesLastCharacterOrZero) {
  EXPECT_EQ(szdd::LastCharOf("Tocsin.exe"), 'e');
  EXPECT_EQ(szdd::LastCharOf("Tocsin.hlp"), 'p');
  EXPECT_EQ(szdd::LastCharOf("README.TXT"), 'T');
  EXPECT_EQ(szdd::LastCharOf(""), 0);
  EXPECT_EQ(szdd::LastCharOf("caf\xC3\xA9"), 0);  // UTF-8
  EXPECT_EQ(szdd::LastCharOf("name "), 0);
}

// Damaged and hostile files, each committed as a fixture named after its fault.
TEST(SzddExpand, DamagedFilesGiveAnErrorOrTheAnnouncedBytes) {
  const QByteArray original = fixture("szdd-original.txt");
  ASSERT_FALSE(original.isEmpty());
  struct Case {
    const char* file;
    qint32 result;
    QByteArray out;  // checked when result >= 0
  };
  const Case cases[] = {
      {"szdd-bad-magic.bin", 0, fixture("szdd-bad-magic.bin")},
      {"szdd-header-cut-short.bin", szdd::Corrupt, {}},
      {"szdd-stream-cut-short.bin", szdd::Corrupt, {}},
      {"szdd-length-too-long.bin", szdd::Corrupt, {}},
      {"szdd-length-too-short.bin", 100, original.left(100)},
      {"szdd-length-above-2gib.bin", szdd::TooLong, {}},
      {"szdd-length-max-without-data.bin", szdd::Corrupt, {}},
      {"szdd-garbage-after-stream.bin", qint32(original.size()), original},
      {"szdd-unknown-mode.bin", szdd::UnknownMode, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const QByteArray file = fixture(c.file);
    ASSERT_FALSE(file.isEmpty());
    auto e = expand(file);
    if (c.result < 0) {
      EXPECT_EQ(e.result, c.result);
    } else {
      EXPECT_EQ(e.result, c.out.size());
      EXPECT_EQ(e.out, c.out);
    }
  }
}

TEST(SzddExpand, FilesWithoutTheSignatureAreCopiedUnchanged) {
  const QByteArray sig("SZDD\x88\xF0\x27\x33", 8);
  const QByteArray cases[] = {
      QByteArray(),
      QByteArray("SZD"),  // a prefix of the signature is a plain file
      sig.left(7),
      QByteArray("SZDD\x88\xF0\x27\x34"
                 "A\0\1\0\0\0xyz",
                 15),
      randomBytes(200000, 9),
  };
  for (const auto& data : cases) {
    auto e = expand(data);
    EXPECT_EQ(e.result, data.size());
    EXPECT_TRUE(e.out == data) << data.left(16).toHex().constData();
  }
}

TEST(SzddExpand, CutAnywhereGivesAnErrorNeverPartialSuccess) {
  const QByteArray data = textLike(20000, 10);
  const QByteArray packed = compress(data);
  // Every cut inside the header and a spread of cuts through the stream.
  for (qsizetype cut = 8; cut < packed.size(); cut += cut < 40 ? 1 : 97) {
    auto e = expand(packed.left(cut));
    EXPECT_EQ(e.result, szdd::Corrupt) << "cut at " << cut;
    EXPECT_TRUE(data.startsWith(e.out)) << "cut at " << cut;
  }
}

TEST(SzddExpand, AFailingSinkIsAWriteError) {
  bytes::MemorySource src(QByteArrayView("plain file"));
  QByteArray out;
  bytes::MemorySink full(out, 4);
  EXPECT_EQ(szdd::Expand(src, full), szdd::WriteFailed);

  const QByteArray packed = compress(textLike(150000, 11));
  bytes::MemorySource src2(packed);
  QByteArray out2;
  bytes::MemorySink full2(out2, 50000);
  EXPECT_EQ(szdd::Expand(src2, full2), szdd::WriteFailed);
}

TEST(SzddCompress, AFailingSinkIsAWriteError) {
  QByteArray out;
  bytes::MemorySink full(out, 1000);
  EXPECT_EQ(szdd::Compress(randomBytes(5000, 12), full), szdd::WriteFailed);
}

TEST(LZCopy, WorksOnDevicesFromTheirCurrentPositions) {
  const QByteArray data = textLike(10000, 13);
  QByteArray file = "skip" + compress(data);
  QBuffer source(&file);
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  ASSERT_TRUE(source.seek(4));
  QByteArray out;
  QBuffer target(&out);
  ASSERT_TRUE(target.open(QIODevice::WriteOnly));
  EXPECT_EQ(LZCopy(source, target), data.size());
  EXPECT_TRUE(out == data);
}

TEST(LZCopy, RefusesDevicesThatAreNotOpenTheRightWay) {
  QByteArray in("data"), out;
  QBuffer source(&in), target(&out);
  EXPECT_EQ(LZCopy(source, target), szdd::BadSource);
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  EXPECT_EQ(LZCopy(source, target), szdd::BadTarget);
  ASSERT_TRUE(target.open(QIODevice::ReadOnly));
  EXPECT_EQ(LZCopy(source, target), szdd::BadTarget);
}

TEST(LZCopy, AFullDiskIsAWriteErrorNotSuccess) {
  // /dev/full accepts the buffered write and fails on flush: the error must still come back.
  QFile full("/dev/full");
  TOCSIN_REQUIRE(full.exists(), "/dev/full");
  ASSERT_TRUE(full.open(QIODevice::WriteOnly));
  QByteArray in = compress(textLike(1000, 14));
  QBuffer source(&in);
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  EXPECT_EQ(LZCopy(source, full), szdd::WriteFailed);
}
