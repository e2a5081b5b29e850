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
Status expand(bytes::Source& src, bytes::Sink& sink, quint64 length) {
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
        // Byte by byte: a reference may overlap the bytes it writes.
        for (qsizetype k = 0; k < len; ++k, ++o) out[size_t(o)] = out[size_t(o - d)];
        r = unsigned(r + len) & (kWindow - 1);
        remaining -= quint64(len);
      }
    }
  }
  return flush() ? Status::Ok : Status::WriteError;
}

namespace {

// Output of compress(): items grouped under their control bytes, handed to the sink in large pieces.
class ItemWriter {
 public:
  explicit ItemWriter(bytes::Sink& sink) : sink_(sink) { buf_.reserve(kChunk + kGroupIn); }
  bool literal(uchar c) {
    if (!open()) return false;
    buf_[size_t(control_)] |= uchar(1u << bit_);
    buf_.push_back(c);
    return next();
  }
  bool reference(unsigned pos, int len) {
    if (!open()) return false;
    buf_.push_back(uchar(pos & 0xFF));
    buf_.push_back(uchar(((pos >> 4) & 0xF0) | unsigned(len - kMinMatch)));
    return next();
  }
  bool finish() { return buf_.empty() || sink_.write(buf_.data(), qint64(buf_.size())); }

 private:
  static constexpr size_t kChunk = 1 << 16;
  bool open() {
    if (bit_ == 0) {
      if (buf_.size() >= kChunk) {
        if (!sink_.write(buf_.data(), qint64(buf_.size()))) return false;
        buf_.clear();
      }
      control_ = qsizetype(buf_.size());
      buf_.push_back(0);
    }
    return true;
  }
  bool next() {
    bit_ = (bit_ + 1) & 7;
    return true;
  }
  bytes::Sink& sink_;
  std::vector<uchar> buf_;
  qsizetype control_ = 0;
  int bit_ = 0;
};

}  // namespace

// Matches come from hash chains over 3-byte prefixes, searched at every position for the longest match within
// the window; the parse is then chosen per block by dynamic programming on the exact cost in bits (a literal
// 9, a reference 17), which never does worse than taking the longest match greedily. The input is seen after
// kWindow spaces, the window's initial contents, so references may reach into them as the expander allows.
bool compress(QByteArrayView data, bytes::Sink& sink) {
  constexpr int kMaxChain = 64;
  const qsizetype n = data.size();
  const int hashBits = n < (1 << 16) ? 12 : 15;
  const qsizetype block = std::min<qsizetype>(1 << 16, n + 1);
  const qsizetype end = kWindow + n;
  std::vector<uchar> buf(static_cast<size_t>(end));
  std::fill(buf.begin(), buf.begin() + kWindow, kFill);
  if (n > 0) std::memcpy(buf.data() + kWindow, data.data(), size_t(n));
  const uchar* b = buf.data();

  std::vector<qint64> head(size_t(1) << hashBits, -1);
  std::vector<qint64> prev(kWindow, -1);  // prev[i & (kWindow - 1)]: the previous position with i's hash
  auto hashAt = [b, hashBits](qsizetype i) {
    return ((unsigned(b[i]) << 16 | unsigned(b[i + 1]) << 8 | unsigned(b[i + 2])) * 2654435761u) >>
           (32 - hashBits);
  };
  auto insert = [&](qsizetype i) {
    if (i + kMinMatch > end) return;
    const unsigned h = hashAt(i);
    prev[size_t(i & (kWindow - 1))] = head[h];
    head[h] = i;
  };
  for (qsizetype i = 0; i < kWindow; ++i) insert(i);

  std::vector<quint8> matchLen(static_cast<size_t>(block));
  std::vector<quint16> matchPos(static_cast<size_t>(block));
  std::vector<quint32> cost(static_cast<size_t>(block + 1));
  std::vector<quint8> choice(static_cast<size_t>(block));
  ItemWriter writer(sink);

  for (qsizetype blockStart = kWindow; blockStart < end; blockStart += block) {
    const qsizetype blockLen = std::min(block, end - blockStart);
    // Longest match at every position of the block, kept inside the block.
    for (qsizetype k = 0; k < blockLen; ++k) {
      const qsizetype i = blockStart + k;
      const int limit = int(std::min<qsizetype>(kMaxMatch, blockLen - k));
      int best = 0;
      qsizetype bestAt = 0;
      if (limit >= kMinMatch) {
        qint64 cand = head[hashAt(i)];
        for (int chain = kMaxChain; cand >= i - kWindow && cand >= 0 && chain > 0; --chain) {
          if (b[cand + best] == b[i + best]) {
            int len = 0;
            while (len < limit && b[cand + len] == b[i + len]) ++len;
            if (len > best) {
              best = len;
              bestAt = qsizetype(cand);
              if (len == limit) break;
            }
          }
          cand = prev[size_t(cand & (kWindow - 1))];
        }
      }
      matchLen[size_t(k)] = quint8(best >= kMinMatch ? best : 0);
      // The window position of buf[bestAt]: buf[kWindow] went to kStart.
      matchPos[size_t(k)] = quint16((bestAt - kWindow + kStart) & (kWindow - 1));
      insert(i);
    }
    // Cheapest way from each position to the block's end.
    cost[size_t(blockLen)] = 0;
    for (qsizetype k = blockLen - 1; k >= 0; --k) {
      quint32 c = 9 + cost[size_t(k + 1)];
      quint8 pick = 1;
      for (int len = kMinMatch; len <= matchLen[size_t(k)]; ++len) {
        const quint32 m = 17 + cost[size_t(k + len)];
        if (m <= c) {
          c = m;
          pick = quint8(len);
        }
      }
      cost[size_t(k)] = c;
      choice[size_t(k)] = pick;
    }
    for (qsizetype k = 0; k < blockLen;) {
      const int len = choice[size_t(k)];
      if (len == 1 ? !writer.literal(b[blockStart + k]) : !writer.reference(matchPos[size_t(k)], len))
        return false;
      k += len;
    }
  }
  return writer.finish();
}

}  // namespace lzss
