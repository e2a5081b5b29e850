// The whole-buffer LZSS compressor as it was before the compressor streamed its input: the oracle that the
// streaming compressor's output must equal byte for byte.
#include "lzss_oracle.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace lzss_oracle {
namespace {

constexpr qsizetype kWindow = 4096;  // window size; positions are masked with kWindow - 1
constexpr qsizetype kStart = kWindow - 16;
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 18;
constexpr uchar kFill = 0x20;

// One control byte and eight references at most.
constexpr qsizetype kGroupIn = 1 + 8 * 2;

}  // namespace

namespace {

// Output of Compress(): items under their control bytes, collected in a buffer handed to the sink in large
// pieces.
class ItemWriter {
 public:
  explicit ItemWriter(bytes::Sink& sink) : sink_(sink), buf_(kChunk + kGroupIn) {}
  bool literal(uchar c) {
    if (bit_ == 0 && !open()) return false;
    buf_[control_] |= uchar(1u << bit_);
    buf_[used_++] = c;
    bit_ = (bit_ + 1) & 7;
    return true;
  }
  bool reference(unsigned pos, int len) {
    if (bit_ == 0 && !open()) return false;
    buf_[used_++] = uchar(pos & 0xFF);
    buf_[used_++] = uchar(((pos >> 4) & 0xF0) | unsigned(len - kMinMatch));
    bit_ = (bit_ + 1) & 7;
    return true;
  }
  bool finish() { return used_ == 0 || sink_.write(buf_.data(), qint64(used_)); }

 private:
  static constexpr size_t kChunk = 1 << 16;
  // Starts a group: its items fit, since a group needs at most kGroupIn bytes.
  bool open() {
    if (used_ >= kChunk) {
      if (!sink_.write(buf_.data(), qint64(used_))) return false;
      used_ = 0;
    }
    control_ = used_;
    buf_[used_++] = 0;
    return true;
  }
  bytes::Sink& sink_;
  std::vector<uchar> buf_;
  size_t used_ = 0;
  size_t control_ = 0;
  int bit_ = 0;
};

// Length of the common prefix of a and b, at most limit; eight bytes at a time.
inline int commonLength(const uchar* a, const uchar* b, int limit) {
  int len = 0;
  for (; len + 8 <= limit; len += 8) {
    quint64 x, y;
    std::memcpy(&x, a + len, 8);
    std::memcpy(&y, b + len, 8);
    if (x != y) return len + __builtin_ctzll(x ^ y) / 8;
  }
  while (len < limit && a[len] == b[len]) ++len;
  return len;
}

// Match candidates over a flat buffer whose first kWindow bytes are the window's initial spaces: hash chains
// over 4-byte prefixes, which stay short and selective, and the latest position of each 3-byte prefix for the
// shortest matches.
class MatchFinder {
 public:
  // Smaller tables for short inputs, which have few distinct prefixes.
  MatchFinder(const uchar* b, qsizetype end)
      : b_(b),
        end_(end),
        hashBits_(end < (1 << 16) ? 12 : 15),
        head4_(size_t(1) << hashBits_, -1),
        head3_(size_t(1) << hashBits_, -1),
        prev_(kWindow, -1) {}
  void insert(qsizetype i) {
    if (i + 3 > end_) return;
    head3_[hash3(i)] = i;
    if (i + 4 > end_) return;
    const unsigned h = hash4(i);
    prev_[size_t(i & (kWindow - 1))] = head4_[h];
    head4_[h] = i;
  }
  // The longest match for position i within the window that chain candidates show (0 when shorter than
  // kMinMatch); at is set to its start.
  int find(qsizetype i, int chain, qsizetype& at) const {
    const int limit = int(std::min<qsizetype>(kMaxMatch, end_ - i));
    if (limit < kMinMatch) return 0;
    const uchar* cur = b_ + i;
    const qsizetype oldest = i - kWindow;
    int best = 0;
    if (limit >= 4) {
      best = 3;
      // prev_ holds the positions of the last kWindow only: anything older fails the bound.
      for (qint64 cand = head4_[hash4(i)]; cand >= oldest && chain > 0;
           cand = prev_[size_t(cand & (kWindow - 1))], --chain) {
        const uchar* c = b_ + cand;
        if (c[best] != cur[best] || c[0] != cur[0]) continue;
        const int len = commonLength(c, cur, limit);
        if (len > best) {
          best = len;
          at = qsizetype(cand);
          if (len == limit) return len;
        }
      }
      if (best >= 4) return best;
    }
    const qint64 cand = head3_[hash3(i)];
    if (cand >= oldest && cand >= 0) {
      const int len = commonLength(b_ + cand, cur, limit);
      if (len >= kMinMatch) {
        at = qsizetype(cand);
        return len;
      }
    }
    return 0;
  }

 private:
  unsigned hash3(qsizetype i) const {
    const unsigned v = unsigned(b_[i]) << 16 | unsigned(b_[i + 1]) << 8 | unsigned(b_[i + 2]);
    return (v * 2654435761u) >> (32 - hashBits_);
  }
  unsigned hash4(qsizetype i) const {
    quint32 v;
    std::memcpy(&v, b_ + i, 4);
    return (v * 2654435761u) >> (32 - hashBits_);
  }
  const uchar* b_;
  qsizetype end_;
  int hashBits_;
  std::vector<qint64> head4_, head3_;
  std::vector<qint64> prev_;  // prev_[i & (kWindow - 1)]: the position before i with the same 4-byte hash
};

}  // namespace

// Greedy parsing with one step of lazy evaluation: a match is taken unless the next position starts a longer
// one. Matches come from hash chains of bounded depth. The input is seen after kWindow spaces, the window's
// initial contents, so references may reach into them as the expander allows.
bool Compress(QByteArrayView data, bytes::Sink& sink) {
  constexpr int kChain = 32;
  constexpr int kMaxLazy = 4;  // a match this long is taken without looking one position further
  const qsizetype n = data.size();
  const qsizetype end = kWindow + n;
  std::vector<uchar> buf(static_cast<size_t>(end));
  std::fill(buf.begin(), buf.begin() + kWindow, kFill);
  if (n > 0) std::memcpy(buf.data() + kWindow, data.data(), size_t(n));
  const uchar* b = buf.data();
  MatchFinder finder(b, end);
  for (qsizetype i = 0; i < kWindow; ++i) finder.insert(i);
  // The window position of buf[x]: buf[kWindow] went to kStart.
  auto windowPos = [](qsizetype x) { return unsigned(x - kWindow + kStart) & (kWindow - 1); };

  ItemWriter writer(sink);
  qsizetype i = kWindow, at = 0;
  int len = i < end ? finder.find(i, kChain, at) : 0;
  while (i < end) {
    finder.insert(i);
    if (len == 0) {
      if (!writer.literal(b[i])) return false;
      ++i;
      if (i < end) len = finder.find(i, kChain, at);
      continue;
    }
    qsizetype nextAt = 0;
    const int next = len < kMaxLazy && i + 1 < end ? finder.find(i + 1, kChain, nextAt) : 0;
    if (next > len) {
      if (!writer.literal(b[i])) return false;
      ++i;
      len = next;
      at = nextAt;
      continue;
    }
    if (!writer.reference(windowPos(at), len)) return false;
    for (qsizetype k = 1; k < len; ++k) finder.insert(i + k);
    i += len;
    len = i < end ? finder.find(i, kChain, at) : 0;
  }
  return writer.finish();
}

}  // namespace lzss_oracle
