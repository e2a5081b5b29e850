// Our SZDD files against independent codecs: Debian's mscompress/msexpand and libmspack's decompressor.
#include <gtest/gtest.h>
#include <mspack.h>

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "bytes.h"
#include "lzcopy.h"
#include "support.h"

namespace {

// Checks the SZDD codec in both directions against programs that share no code with it. One set of
// generated inputs feeds the tests: files packed by mscompress go through LZCopy, and files packed
// by szdd::Compress go through msexpand and libmspack. Each case passes through real files in a
// temporary directory, and the expanded bytes must equal the input. The helper that packs in
// memory also expects the returned count to match the bytes that reached the sink, so an error
// code fails there.
QByteArray ourCompress(const QByteArray& data, char lastChar = 0) {
  QByteArray out;
  bytes::MemorySink sink(out);
  EXPECT_EQ(szdd::Compress(data, sink, lastChar), out.size());
  return out;
}

// mscompress turns inputs shorter than 16 bytes into zeros, so every input here is longer.
std::vector<std::pair<const char*, QByteArray>> inputs() {
  // The fixed seed gives the same bytes on every run. The generator is shared by the random
  // entries below, so adding or reordering one changes the bytes of those after it.
  QRandomGenerator g(42);
  auto random = [&](qsizetype n) {
    QByteArray b(n, Qt::Uninitialized);
    for (auto& c : b) c = char(g.bounded(256));
    return b;
  };
  QByteArray text;
  for (int i = 0; text.size() < 60000; ++i)
    text += QByteArray("Line ") + QByteArray::number(i % 97) + ": the server answers on its echo port.\n";
  QByteArray binary;
  // Each 251-byte cycle opens with 40 zeros, giving short runs between varied bytes; at i = 100
  // the value is 3100 >> 3 = 387, stored as 131.
  for (int i = 0; i < 50000; ++i) binary += char(i % 251 < 40 ? 0 : (i * 31) >> 3);
  return {
      {"sixteen bytes", QByteArray("0123456789abcdef")},
      {"window minus one", random(4095)},
      {"window", text.left(4096)},
      {"window plus one", text.left(4097)},
      {"spaces", QByteArray(9000, ' ')},
      {"zeros", QByteArray(20000, '\0')},
      {"text", text},
      {"binary", binary},
      {"random", random(30000)},
      {"repeat at the window's distance", random(4096).repeated(3)},
  };
}

}  // namespace

TEST(SzddInterop, FilesFromMscompressExpandWithOurs) {
  const QString mscompress = support::FindProgram("mscompress");
  TOCSIN_REQUIRE(!mscompress.isEmpty(), "mscompress (Debian package mscompress)");
  for (const auto& [name, data] : inputs()) {
    SCOPED_TRACE(name);
    // A fresh directory each time: mscompress refuses to overwrite its output.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString in = dir.filePath("input.bin");
    ASSERT_TRUE(support::WriteFile(in, data));
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(mscompress, {"input.bin"});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    // mscompress names its output by appending an underscore, here input.bin_.
    const QByteArray packed = support::ReadFile(in + "_");
    ASSERT_GE(packed.size(), szdd::kHeaderSize);

    QFile source(in + "_");
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QFile target(dir.filePath("expanded.bin"));
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    EXPECT_EQ(LZCopy(source, target), data.size());
    // Closing flushes what QFile still buffers, so the read by name below sees the whole file.
    target.close();
    EXPECT_TRUE(support::ReadFile(target.fileName()) == data);
  }
}

TEST(SzddInterop, OurFilesExpandWithMsexpand) {
  const QString msexpand = support::FindProgram("msexpand");
  TOCSIN_REQUIRE(!msexpand.isEmpty(), "msexpand (Debian package mscompress)");
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const auto& [name, data] : inputs()) {
    SCOPED_TRACE(name);
    const QString packed = dir.filePath("packed.bi_"), out = dir.filePath("out.bin");
    ASSERT_TRUE(support::WriteFile(packed, ourCompress(data, 'n')));
    QFile::remove(out);
    QProcess p;
    // With no file arguments msexpand works as a filter, from standard input to standard output.
    p.setStandardInputFile(packed);
    p.setStandardOutputFile(out);
    p.start(msexpand, {});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(support::ReadFile(out) == data);
  }
}

TEST(SzddInterop, OurFilesExpandWithLibmspack) {
  msszdd_decompressor* d = mspack_create_szdd_decompressor(nullptr);
  ASSERT_NE(d, nullptr);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto cases = inputs();
  // mscompress takes no part here, so inputs below its 16-byte minimum can be tested too.
  cases.emplace_back("empty", QByteArray());
  cases.emplace_back("one byte", QByteArray("x"));
  for (const auto& [name, data] : cases) {
    SCOPED_TRACE(name);
    // libmspack takes file names as char strings, hence the local 8-bit paths, turned back into a
    // QString for reading.
    const QByteArray packed = dir.filePath("packed.ex_").toLocal8Bit(),
                     out = dir.filePath("out.exe").toLocal8Bit();
    ASSERT_TRUE(support::WriteFile(packed, ourCompress(data, 'e')));
    msszddd_header* h = d->open(d, packed.constData());
    ASSERT_NE(h, nullptr) << "libmspack error " << d->last_error(d);
    EXPECT_EQ(h->format, MSSZDD_FMT_NORMAL);
    EXPECT_EQ(h->length, data.size());
    EXPECT_EQ(h->missing_char, 'e');
    EXPECT_EQ(d->extract(d, h, out.constData()), MSPACK_ERR_OK);
    // The header belongs to the decompressor that opened it: close it after extract and before the
    // decompressor is destroyed.
    d->close(d, h);
    EXPECT_TRUE(support::ReadFile(QString::fromLocal8Bit(out)) == data);
  }
  mspack_destroy_szdd_decompressor(d);
}
