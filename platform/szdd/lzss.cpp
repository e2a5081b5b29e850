#include "lzss.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace lzss {
namespace {

constexpr ptrdiff_t kWindow = 4096;  // window size; positions are masked with kWindow - 1
constexpr ptrdiff_t kStart = kWindow - 16;
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 18;
constexpr uint8_t kFill = 0x20;

// One control byte and eight references at most.
constexpr ptrdiff_t kGroupIn = 1 + 8 * 2;
constexpr ptrdiff_t kGroupOut = 8 * kMaxMatch;

}  // namespace

// The output is kept flat: out[0, kWindow) holds the last kWindow bytes before the current chunk (spaces at
// first, as the window starts), so the byte at window position p is out[o - d] with d in 1..kWindow, the
// distance back from the window position of out[o], (o + shift) mod kWindow, to p.
Status Expand(bytes::Source& src, bytes::Sink& sink, uint64_t length) {
  constexpr ptrdiff_t kInSize = 1 << 16;
  // Room for 64 KiB of output at most, less for a short file: never more because the header says so.
  const ptrdiff_t outSize = kWindow + ptrdiff_t(std::clamp<uint64_t>(length, 2 * kGroupOut, 1 << 16));
  std::vector<uint8_t> inBuffer(kInSize);
  std::vector<uint8_t> outBuffer(static_cast<size_t>(outSize));
  uint8_t* const in = inBuffer.data();
  uint8_t* const out = outBuffer.data();
  std::fill(out, out + kWindow, kFill);
  ptrdiff_t inPos = 0, inEnd = 0;
  bool atEnd = false;
  ptrdiff_t o = kWindow;
  unsigned shift = unsigned(kStart - kWindow);  // out[kWindow] is at window position kStart
  uint64_t remaining = length;

  // Keeps at least kGroupIn bytes in the input buffer unless the source has ended.
  auto refill = [&]() -> bool {
    std::memmove(in, in + inPos, size_t(inEnd - inPos));
    inEnd -= inPos;
    inPos = 0;
    while (!atEnd && inEnd < kInSize) {
      const int64_t got = src.read(in + inEnd, kInSize - inEnd);
      if (got < 0) return false;
      if (got == 0) atEnd = true;
      inEnd += ptrdiff_t(got);
    }
    return true;
  };
  auto flush = [&]() -> bool {
    if (!sink.write(out + kWindow, o - kWindow)) return false;
    std::memmove(out, out + o - kWindow, size_t(kWindow));
    shift += unsigned(o - kWindow);
    o = kWindow;
    return true;
  };
  // The distance back from out[at] to window position p.
  auto distance = [&shift](ptrdiff_t at, unsigned p) {
    return ptrdiff_t(((unsigned(at) + shift - p - 1) & (kWindow - 1)) + 1);
  };
  // A reference's bytes at op: one fixed-size copy apart from where it overlaps what it writes (the bytes
  // past len are scratch, in the group's room reserved below, and are overwritten before they are flushed).
  auto copy = [](uint8_t* op, ptrdiff_t d, ptrdiff_t len) {
    if (d >= kMaxMatch) {
      std::memcpy(op, op - d, kMaxMatch);
    } else {
      for (ptrdiff_t k = 0; k < len; ++k) op[k] = op[k - d];
    }
  };

  while (remaining > 0) {
    if (inEnd - inPos < kGroupIn && !atEnd && !refill()) return Status::ReadError;
    if (outSize - o < kGroupOut && !flush()) return Status::WriteError;
    if (inPos == inEnd) return Status::Truncated;
    if (inEnd - inPos >= kGroupIn && remaining >= uint64_t(kGroupOut)) {
      // Whole groups, without a check per item, while the input holds a group, the output has room for one
      // and one does not reach the length.
      const ptrdiff_t inStop = inEnd - kGroupIn;
      const ptrdiff_t outStop = o + ptrdiff_t(std::min<uint64_t>(remaining - uint64_t(kGroupOut),
                                                                 uint64_t(outSize - kGroupOut - o)));
      const uint8_t* ip = in + inPos;
      uint8_t* op = out + o;
      while (ip <= in + inStop && op <= out + outStop) {
        unsigned control = *ip++;
        for (int item = 0; item < 8; ++item, control >>= 1) {
          if (control & 1) {
            *op++ = *ip++;
          } else {
            const unsigned p = ip[0] | ((ip[1] & 0xF0u) << 4);
            const ptrdiff_t len = (ip[1] & 0x0F) + kMinMatch;
            ip += 2;
            copy(op, distance(op - out, p), len);
            op += len;
          }
        }
      }
      remaining -= uint64_t(op - (out + o));
      inPos = ip - in;
      o = op - out;
      continue;
    }
    // One group near the end of the input or of the length, each item checked.
    unsigned control = in[inPos++];
    for (int item = 0; item < 8 && remaining > 0; ++item, control >>= 1) {
      if (control & 1) {
        if (inPos == inEnd) return Status::Truncated;
        out[o++] = in[inPos++];
        --remaining;
      } else {
        if (inEnd - inPos < 2) return Status::Truncated;
        const unsigned p = in[inPos] | ((in[inPos + 1] & 0xF0u) << 4);
        const ptrdiff_t len = ptrdiff_t(std::min<uint64_t>((in[inPos + 1] & 0x0Fu) + kMinMatch, remaining));
        inPos += 2;
        copy(out + o, distance(o, p), len);
        o += len;
        remaining -= uint64_t(len);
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
  bool literal(uint8_t c) {
    if (bit_ == 0 && !open()) return false;
    buf_[control_] |= uint8_t(1u << bit_);
    buf_[used_++] = c;
    bit_ = (bit_ + 1) & 7;
    return true;
  }
  bool reference(unsigned pos, int len) {
    if (bit_ == 0 && !open()) return false;
    buf_[used_++] = uint8_t(pos & 0xFF);
    buf_[used_++] = uint8_t(((pos >> 4) & 0xF0) | unsigned(len - kMinMatch));
    bit_ = (bit_ + 1) & 7;
    return true;
  }
  bool finish() { return used_ == 0 || sink_.write(buf_.data(), int64_t(used_)); }

 private:
  static constexpr size_t kChunk = 1 << 16;
  // Starts a group: its items fit, since a group needs at most kGroupIn bytes.
  bool open() {
    if (used_ >= kChunk) {
      if (!sink_.write(buf_.data(), int64_t(used_))) return false;
      used_ = 0;
    }
    control_ = used_;
    buf_[used_++] = 0;
    return true;
  }
  bytes::Sink& sink_;
  std::vector<uint8_t> buf_;
  size_t used_ = 0;
  size_t control_ = 0;
  int bit_ = 0;
};

// Length of the common prefix of a and b, at most limit; eight bytes at a time.
inline int commonLength(const uint8_t* a, const uint8_t* b, int limit) {
  int len = 0;
  for (; len + 8 <= limit; len += 8) {
    uint64_t x, y;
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
  explicit MatchFinder(int64_t end)
      : end_(end),
        hashBits_(end < (1 << 16) ? 12 : 15),
        head4_(size_t(1) << hashBits_, kNone),
        head3_(size_t(1) << hashBits_, kNone),
        prev_(kWindow, kNone) {}
  // The buffer moved: position base is now at b.
  void rebase(const uint8_t* b, int64_t base) {
    b_ = b;
    base_ = base;
  }
  const uint8_t* at(int64_t x) const { return b_ + (x - base_); }
  void insert(int64_t i) {
    if (i + 3 > end_) return;
    head3_[hash3(i)] = uint32_t(i);
    if (i + 4 > end_) return;
    const unsigned h = hash4(i);
    prev_[size_t(i & (kWindow - 1))] = head4_[h];
    head4_[h] = uint32_t(i);
  }
  // The longest match for position i within the window that chain candidates show (0 when shorter than
  // kMinMatch); at is set to its start.
  int find(int64_t i, int chain, int64_t& found) const {
    const int limit = int(std::min<int64_t>(kMaxMatch, end_ - i));
    if (limit < kMinMatch) return 0;
    const uint8_t* cur = at(i);
    const int64_t oldest = i - kWindow;
    int best = 0;
    if (limit >= 4) {
      best = 3;
      // prev_ holds the positions of the last kWindow only: anything older fails the bound.
      for (int64_t cand = position(head4_[hash4(i)]); cand >= oldest && chain > 0;
           cand = position(prev_[size_t(cand & (kWindow - 1))]), --chain) {
        const uint8_t* c = at(cand);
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
    const int64_t cand = position(head3_[hash3(i)]);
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
  unsigned hash3(int64_t i) const {
    const uint8_t* p = at(i);
    const unsigned v = unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | unsigned(p[2]);
    return (v * 2654435761u) >> (32 - hashBits_);
  }
  unsigned hash4(int64_t i) const {
    uint32_t v;
    std::memcpy(&v, at(i), 4);
    return (v * 2654435761u) >> (32 - hashBits_);
  }
  const uint8_t* b_ = nullptr;
  int64_t base_ = 0;
  int64_t end_;
  int hashBits_;
  // Positions fit 32 bits (the stream's end is at most kWindow + 2^31 - 1); kNone marks none.
  static constexpr uint32_t kNone = UINT32_MAX;
  static int64_t position(uint32_t stored) { return stored == kNone ? -1 : int64_t(stored); }
  std::vector<uint32_t> head4_, head3_;
  std::vector<uint32_t> prev_;  // prev_[i & (kWindow - 1)]: the position before i with the same 4-byte hash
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
Status Compress(bytes::Source& src, uint64_t length, bytes::Sink& sink) {
  constexpr int kChain = 32;
  constexpr int kMaxLazy = 4;  // a match this long is taken without looking one position further
  constexpr int64_t kLookahead = 64;
  constexpr int64_t kBlock = 1 << 18;
  const int64_t end = kWindow + int64_t(length);
  std::vector<uint8_t> buf(size_t(kWindow + kBlock));
  std::fill(buf.begin(), buf.begin() + kWindow, kFill);
  int64_t base = 0;          // position of buf[0]
  int64_t filled = kWindow;  // buf[0, filled) holds data
  MatchFinder finder(end);
  finder.rebase(buf.data(), base);

  // Slides the buffer so that it starts kWindow before i (never past what the finder may reach), then reads
  // until it is full or the stream's end is in.
  auto refill = [&](int64_t i) -> Status {
    const int64_t keep = std::max<int64_t>(base, i - kWindow);
    if (keep > base) {
      std::memmove(buf.data(), buf.data() + (keep - base), size_t(base + filled - keep));
      filled -= keep - base;
      base = keep;
      finder.rebase(buf.data(), base);
    }
    while (base + filled < end && filled < int64_t(buf.size())) {
      const int64_t want = std::min<int64_t>(int64_t(buf.size()) - filled, end - (base + filled));
      const int64_t got = src.read(buf.data() + filled, want);
      if (got < 0) return Status::ReadError;
      if (got == 0) return Status::Truncated;
      filled += got;
    }
    return Status::Ok;
  };
  auto ahead = [&](int64_t i) { return base + filled - i; };

  if (const Status s = refill(kWindow); s != Status::Ok) return s;
  for (int64_t i = 0; i < kWindow; ++i) finder.insert(i);
  auto windowPos = [](int64_t x) { return unsigned(x - kWindow + kStart) & (kWindow - 1); };

  ItemWriter writer(sink);
  int64_t i = kWindow, at = 0;
  int len = i < end ? finder.find(i, kChain, at) : 0;
  while (i < end) {
    if (ahead(i) < kLookahead && base + filled < end) {
      if (const Status s = refill(i); s != Status::Ok) return s;
    }
    finder.insert(i);
    const uint8_t c = *finder.at(i);
    if (len == 0) {
      if (!writer.literal(c)) return Status::WriteError;
      ++i;
      if (i < end) len = finder.find(i, kChain, at);
      continue;
    }
    int64_t nextAt = 0;
    const int next = len < kMaxLazy && i + 1 < end ? finder.find(i + 1, kChain, nextAt) : 0;
    if (next > len) {
      if (!writer.literal(c)) return Status::WriteError;
      ++i;
      len = next;
      at = nextAt;
      continue;
    }
    if (!writer.reference(windowPos(at), len)) return Status::WriteError;
    for (int64_t k = 1; k < len; ++k) finder.insert(i + k);
    i += len;
    len = i < end ? finder.find(i, kChain, at) : 0;
  }
  return writer.finish() ? Status::Ok : Status::WriteError;
}

}  // namespace lzss
