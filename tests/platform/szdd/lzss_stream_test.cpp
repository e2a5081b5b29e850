// The streaming compressor against the whole-buffer one it replaced (lzss_oracle): the same bytes for inputs
// on every edge of its buffers, whatever pieces the source hands out; and a source that fails or ends early.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QRandomGenerator>
#include <cstring>

#include "bytes.h"
#include "lzss.h"
#include "lzss_oracle.h"
#include "szdd.h"

namespace {

constexpr qsizetype kWindow = 4096;
constexpr qsizetype kLookahead = 64;
constexpr qsizetype kBlock = 1 << 18;  // the compressor's read block

// Hands out at most step bytes a read (all asked for when step is 0), then fails (-1) or ends early when
// told.
class PiecewiseSource : public bytes::Source {
 public:
  PiecewiseSource(QByteArrayView data, qint64 step, qint64 failAt = -1)
      : data_(data), step_(step), failAt_(failAt) {}
  int64_t read(uint8_t* buf, int64_t max) override {
    if (failAt_ >= 0 && pos_ >= failAt_) return -1;
    qint64 n = std::min<qint64>(max, data_.size() - pos_);
    if (step_ > 0) n = std::min(n, step_);
    std::memcpy(buf, data_.data() + pos_, size_t(n));
    pos_ += n;
    return n;
  }

 private:
  QByteArrayView data_;
  qint64 step_, failAt_;
  qint64 pos_ = 0;
};

// Prose-like words with long repeats, random stretches and runs of spaces (which match the initial window):
// references of every length and distance, some across each buffer edge.
QByteArray mixed(qsizetype n, quint32 seed) {
  static const char* words[] = {"echo ", "port ", "face ", "smiles ", "    ", "Tocsin ", "checks\r\n", "of "};
  QRandomGenerator g(seed);
  QByteArray b;
  b.reserve(n + 64);
  while (b.size() < n) {
    const int kind = int(g.bounded(10));
    if (kind == 0) {
      for (int k = int(g.bounded(40)); k > 0; --k) b += char(g.bounded(256));
    } else if (kind == 1 && b.size() > 100) {
      b += b.mid(b.size() - 1 - g.bounded(int(std::min<qsizetype>(b.size() - 20, 5000))), 10 + g.bounded(20));
    } else {
      b += words[g.bounded(int(std::size(words)))];
    }
  }
  b.truncate(n);
  return b;
}

QByteArray oracle(QByteArrayView data) {
  QByteArray out;
  bytes::MemorySink sink(out);
  EXPECT_TRUE(lzss_oracle::Compress(data, sink));
  return out;
}

QByteArray streamed(QByteArrayView data, qint64 step) {
  QByteArray out;
  bytes::MemorySink sink(out);
  PiecewiseSource src(data, step);
  EXPECT_EQ(lzss::Compress(src, quint64(data.size()), sink), lzss::Status::Ok);
  return out;
}

}  // namespace

TEST(LzssStream, OutputEqualsTheWholeBufferCompressorsOnEveryBufferEdge) {
  // The first slide comes when fewer than kLookahead bytes of the first block remain; later ones a block on.
  const qsizetype edges[] = {kLookahead, kWindow,          kWindow + kLookahead, kBlock - kLookahead,
                             kBlock,     kBlock + kWindow, 2 * kBlock - kWindow, 2 * kBlock};
  std::vector<qsizetype> sizes = {0, 1, 2, 3, 4, 17, 18, 19};
  for (qsizetype e : edges)
    for (qsizetype d : {-37, -19, -18, -1, 0, 1, 18, 19, 37}) sizes.push_back(e + d);
  const QByteArray text = mixed(2 * kBlock + 64, 1);
  const QByteArray zeros(2 * kBlock + 64, '\0');
  for (qsizetype n : sizes) {
    for (const auto& [kind, input] : {std::pair{"mixed", &text}, std::pair{"zeros", &zeros}}) {
      SCOPED_TRACE(testing::Message() << kind << ", " << n << " bytes");
      const QByteArrayView data = QByteArrayView(*input).first(n);
      EXPECT_TRUE(streamed(data, 0) == oracle(data));
    }
  }
  // Reads of odd sizes: the buffer fills in pieces that never meet its edges.
  const QByteArrayView data = QByteArrayView(text).first(kBlock + kWindow + 5);
  const QByteArray want = oracle(data);
  for (qint64 step : {1, 7, 63, 4097, 65537}) {
    SCOPED_TRACE(step);
    EXPECT_TRUE(streamed(data, step) == want);
  }
}

TEST(LzssStream, ASourceThatFailsOrEndsEarlyIsAReadError) {
  const QByteArray data = mixed(kBlock + 1000, 2);
  QByteArray out;
  bytes::MemorySink sink(out);
  PiecewiseSource failing(data, 4096, kBlock / 2);
  EXPECT_EQ(lzss::Compress(failing, quint64(data.size()), sink), lzss::Status::ReadError);
  PiecewiseSource whole(data, 0);
  EXPECT_EQ(lzss::Compress(whole, quint64(data.size()) + 1, sink), lzss::Status::Truncated);
  PiecewiseSource again(data, 0);
  EXPECT_EQ(szdd::Compress(again, quint64(data.size()) + 1, sink), szdd::Corrupt);
}
