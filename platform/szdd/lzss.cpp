#include "lzss.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace lzss {
namespace {

constexpr qsizetype kWindow = 4096;  // window size; positions are masked with kWindow - 1
constexpr qsizetype kStart = kWindow - 16;
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 18;
constexpr uchar kFill = 0x20;

// One control byte and eight references at most.
constexpr qsizetype kGroupIn = 1 + 8 * 2;
constexpr qsizetype kGroupOut = 8 * kMaxMatch;

}  // namespace

// The output is kept flat: out[0, kWindow) holds the last kWindow bytes before the current chunk (spaces at
// first, as the window starts), so the byte at window position p is out[o - d] with d in 1..kWindow, the
// distance back from the window's write position r to p.
Status Expand(bytes::Source& src, bytes::Sink& sink, quint64 length) {
  constexpr qsizetype kInSize = 1 << 16;
  // Room for 64 KiB of output at most, less for a short file: never more because the header says so.
  const qsizetype outSize = kWindow + qsizetype(std::clamp<quint64>(length, 2 * kGroupOut, 1 << 16));
  std::vector<uchar> in(kInSize);
  std::vector<uchar> out(static_cast<size_t>(outSize));
  std::fill(out.begin(), out.begin() + kWindow, kFill);
  qsizetype inPos = 0, inEnd = 0;
  bool atEnd = false;
  qsizetype o = kWindow;
  unsigned r = kStart;  // window position of out[o]
  quint64 remaining = length;

  // Keeps at least kGroupIn bytes in the input buffer unless the source has ended.
  auto refill = [&]() -> bool {
    std::memmove(in.data(), in.data() + inPos, size_t(inEnd - inPos));
    inEnd -= inPos;
    inPos = 0;
    while (!atEnd && inEnd < kInSize) {
      const qint64 got = src.read(in.data() + inEnd, kInSize - inEnd);
      if (got < 0) return false;
      if (got == 0) atEnd = true;
      inEnd += qsizetype(got);
    }
    return true;
  };
  auto flush = [&]() -> bool {
    if (!sink.write(out.data() + kWindow, o - kWindow)) return false;
    std::memmove(out.data(), out.data() + o - kWindow, size_t(kWindow));
    o = kWindow;
    return true;
  };

  while (remaining > 0) {
    if (inEnd - inPos < kGroupIn && !atEnd && !refill()) return Status::ReadError;
    if (outSize - o < kGroupOut && !flush()) return Status::WriteError;
    if (inPos == inEnd) return Status::Truncated;
    unsigned control = in[size_t(inPos++)];
    for (int item = 0; item < 8 && remaining > 0; ++item, control >>= 1) {
      if (control & 1) {
        if (inPos == inEnd) return Status::Truncated;
        out[size_t(o++)] = in[size_t(inPos++)];
        r = (r + 1) & (kWindow - 1);
        --remaining;
      } else {
        if (inEnd - inPos < 2) return Status::Truncated;
        const unsigned b0 = in[size_t(inPos)], b1 = in[size_t(inPos + 1)];
        inPos += 2;
        const unsigned p = b0 | ((b1 & 0xF0u) << 4);
        const qsizetype d = qsizetype(((r - p - 1) & (kWindow - 1)) + 1);
        const qsizetype len = qsizetype(std::min<quint64>((b1 & 0x0Fu) + kMinMatch, remaining));
        if (d >= kMaxMatch) {
          // Apart from what it writes: one fixed-size copy. Bytes past len are scratch (the group's room
          // reserved above) and are overwritten before they are flushed.
          std::memcpy(out.data() + o, out.data() + o - d, kMaxMatch);
          o += len;
        } else {
          // Byte by byte: the reference overlaps the bytes it writes.
          for (qsizetype k = 0; k < len; ++k, ++o) out[size_t(o)] = out[size_t(o - d)];
        }
        r = unsigned(r + len) & (kWindow - 1);
        remaining -= quint64(len);
      }
    }
  }
  return flush() ? Status::Ok : Status::WriteError;
}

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

// Match candidates over a sliding buffer of the stream, whose positions are absolute: position x is the
// stream's byte x, the first kWindow of them the window's initial spaces. The buffer holds positions [base,
// base + filled); the compressor keeps in it the kWindow positions before the current one and kLookahead
// after it (or up to the end). Hash chains over 4-byte prefixes, which stay short and selective, and the
// latest position of each 3-byte prefix for the shortest matches.
class MatchFinder {
 public:
  // end: the stream's last position + 1. Smaller tables for short inputs, which have few distinct prefixes.
  explicit MatchFinder(qint64 end)
      : end_(end),
        hashBits_(end < (1 << 16) ? 12 : 15),
        head4_(size_t(1) << hashBits_, -1),
        head3_(size_t(1) << hashBits_, -1),
        prev_(kWindow, -1) {}
  // The buffer moved: position base is now at b.
  void rebase(const uchar* b, qint64 base) {
    b_ = b;
    base_ = base;
  }
  const uchar* at(qint64 x) const { return b_ + (x - base_); }
  void insert(qint64 i) {
    if (i + 3 > end_) return;
    head3_[hash3(i)] = i;
    if (i + 4 > end_) return;
    const unsigned h = hash4(i);
    prev_[size_t(i & (kWindow - 1))] = head4_[h];
    head4_[h] = i;
  }
  // The longest match for position i within the window that chain candidates show (0 when shorter than
  // kMinMatch); at is set to its start.
  int find(qint64 i, int chain, qint64& found) const {
    const int limit = int(std::min<qint64>(kMaxMatch, end_ - i));
    if (limit < kMinMatch) return 0;
    const uchar* cur = at(i);
    const qint64 oldest = i - kWindow;
    int best = 0;
    if (limit >= 4) {
      best = 3;
      // prev_ holds the positions of the last kWindow only: anything older fails the bound.
      for (qint64 cand = head4_[hash4(i)]; cand >= oldest && chain > 0;
           cand = prev_[size_t(cand & (kWindow - 1))], --chain) {
        const uchar* c = at(cand);
        if (c[best] != cur[best] || c[0] != cur[0]) continue;
        const int len = commonLength(c, cur, limit);
        if (len > best) {
          best = len;
          found = cand;
          if (len == limit) return len;
        }
      }
      if (best >= 4) return best;
    }
    const qint64 cand = head3_[hash3(i)];
    if (cand >= oldest && cand >= 0) {
      const int len = commonLength(at(cand), cur, limit);
      if (len >= kMinMatch) {
        found = cand;
        return len;
      }
    }
    return 0;
  }

 private:
  unsigned hash3(qint64 i) const {
    const uchar* p = at(i);
    const unsigned v = unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | unsigned(p[2]);
    return (v * 2654435761u) >> (32 - hashBits_);
  }
  unsigned hash4(qint64 i) const {
    quint32 v;
    std::memcpy(&v, at(i), 4);
    return (v * 2654435761u) >> (32 - hashBits_);
  }
  const uchar* b_ = nullptr;
  qint64 base_ = 0;
  qint64 end_;
  int hashBits_;
  std::vector<qint64> head4_, head3_;
  std::vector<qint64> prev_;  // prev_[i & (kWindow - 1)]: the position before i with the same 4-byte hash
};

}  // namespace

// Greedy parsing with one step of lazy evaluation: a match is taken unless the next position starts a longer
// one. Matches come from hash chains of bounded depth. The input is seen after kWindow spaces, the window's
// initial contents, so references may reach into them as the expander allows.
//
// One step looks at most 2 * kMaxMatch + 4 bytes past its position (the lazy look one further, the
// insertions of a match's positions, the search at its end), so a buffer refilled whenever fewer than
// kLookahead bytes remain never runs short before the stream's end: the output is the same for any read
// pattern of the source.
Status Compress(bytes::Source& src, quint64 length, bytes::Sink& sink) {
  constexpr int kChain = 32;
  constexpr int kMaxLazy = 4;  // a match this long is taken without looking one position further
  constexpr qint64 kLookahead = 64;
  constexpr qint64 kBlock = 1 << 18;
  const qint64 end = kWindow + qint64(length);
  std::vector<uchar> buf(size_t(kWindow + kBlock));
  std::fill(buf.begin(), buf.begin() + kWindow, kFill);
  qint64 base = 0;          // position of buf[0]
  qint64 filled = kWindow;  // buf[0, filled) holds data
  MatchFinder finder(end);
  finder.rebase(buf.data(), base);

  // Slides the buffer so that it starts kWindow before i (never past what the finder may reach), then reads
  // until it is full or the stream's end is in.
  auto refill = [&](qint64 i) -> Status {
    const qint64 keep = std::max<qint64>(base, i - kWindow);
    if (keep > base) {
      std::memmove(buf.data(), buf.data() + (keep - base), size_t(base + filled - keep));
      filled -= keep - base;
      base = keep;
      finder.rebase(buf.data(), base);
    }
    while (base + filled < end && filled < qint64(buf.size())) {
      const qint64 want = std::min<qint64>(qint64(buf.size()) - filled, end - (base + filled));
      const qint64 got = src.read(buf.data() + filled, want);
      if (got < 0) return Status::ReadError;
      if (got == 0) return Status::Truncated;
      filled += got;
    }
    return Status::Ok;
  };
  auto ahead = [&](qint64 i) { return base + filled - i; };

  if (const Status s = refill(kWindow); s != Status::Ok) return s;
  for (qint64 i = 0; i < kWindow; ++i) finder.insert(i);
  auto windowPos = [](qint64 x) { return unsigned(x - kWindow + kStart) & (kWindow - 1); };

  ItemWriter writer(sink);
  qint64 i = kWindow, at = 0;
  int len = i < end ? finder.find(i, kChain, at) : 0;
  while (i < end) {
    if (ahead(i) < kLookahead && base + filled < end) {
      if (const Status s = refill(i); s != Status::Ok) return s;
    }
    finder.insert(i);
    const uchar c = *finder.at(i);
    if (len == 0) {
      if (!writer.literal(c)) return Status::WriteError;
      ++i;
      if (i < end) len = finder.find(i, kChain, at);
      continue;
    }
    qint64 nextAt = 0;
    const int next = len < kMaxLazy && i + 1 < end ? finder.find(i + 1, kChain, nextAt) : 0;
    if (next > len) {
      if (!writer.literal(c)) return Status::WriteError;
      ++i;
      len = next;
      at = nextAt;
      continue;
    }
    if (!writer.reference(windowPos(at), len)) return Status::WriteError;
    for (qint64 k = 1; k < len; ++k) finder.insert(i + k);
    i += len;
    len = i < end ? finder.find(i, kChain, at) : 0;
  }
  return writer.finish() ? Status::Ok : Status::WriteError;
}

}  // namespace lzss
