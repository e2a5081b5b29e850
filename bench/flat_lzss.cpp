/*
 * Decodes LZSS into a flat buffer whose first 4096 bytes hold the preceding output, so a back
 * reference is a plain copy with no wrapping. Buffer room is checked once per control byte, not
 * per item. When room runs short, output is written and its last 4096 bytes slide to the front.
 */
#include "flat_lzss.h"

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

long long FlatExpandFile(int in, int out) {
  // A group is one control byte and eight items: at most 1 + 8 * 2 = 17 bytes in, 8 * 18 = 144
  // out.
  constexpr long kWindow = 4096, kIn = 1 << 16, kOut = 1 << 16, kGroupIn = 17, kGroupOut = 144;
  std::vector<uint8_t> ib(kIn), ob(kWindow + kOut);
  uint8_t* const ibuf = ib.data();
  uint8_t* const obuf = ob.data();
  long inEnd = 0, inPos = 0;
  bool atEnd = false;
  auto refill = [&] {
    std::memmove(ibuf, ibuf + inPos, size_t(inEnd - inPos));
    inEnd -= inPos;
    inPos = 0;
    while (!atEnd && inEnd < kIn) {
      const ssize_t n = read(in, ibuf + inEnd, size_t(kIn - inEnd));
      if (n < 0) return false;
      if (n == 0) atEnd = true;
      inEnd += n;
    }
    return true;
  };
  if (!refill() || inEnd < 14) return -1;
  const uint64_t length =
      uint64_t(ibuf[10]) | uint64_t(ibuf[11]) << 8 | uint64_t(ibuf[12]) << 16 | uint64_t(ibuf[13]) << 24;
  inPos = 14;
  std::memset(obuf, ' ', kWindow);
  long o = kWindow;
  unsigned r = kWindow - 16;
  uint64_t done = 0;
  while (done < length) {
    if (inEnd - inPos < kGroupIn && !atEnd && !refill()) return -1;
    if (kWindow + kOut - o < kGroupOut) {
      if (write(out, obuf + kWindow, size_t(o - kWindow)) != o - kWindow) return -1;
      std::memmove(obuf, obuf + o - kWindow, kWindow);
      o = kWindow;
    }
    if (inPos >= inEnd) return -1;
    unsigned control = ibuf[inPos++];
    for (int bit = 0; bit < 8 && done < length && inPos < inEnd; ++bit, control >>= 1) {
      if (control & 1) {
        obuf[o++] = ibuf[inPos++];
        r = (r + 1) & (kWindow - 1);
        ++done;
      } else {
        const unsigned p = ibuf[inPos] | ((ibuf[inPos + 1] & 0xF0u) << 4);
        const unsigned len = (ibuf[inPos + 1] & 0x0Fu) + 3;
        inPos += 2;
        // Turns a ring position into a distance of 1 to 4096: r = 4080, p = 4070 gives 10, and p
        // == r gives 4096, not 0.
        const long d = long(((r - p - 1) & (kWindow - 1)) + 1);
        if (d >= 18) {
          std::memcpy(obuf + o, obuf + o - d, 18);  // the group's room takes the bytes past len
          o += len;
        } else {
          // Must go byte by byte, since source and target may overlap: d = 1 repeats the last byte
          // len times.
          for (unsigned k = 0; k < len; ++k, ++o) obuf[o] = obuf[o - d];
        }
        r = (r + len) & (kWindow - 1);
        done += len;
      }
    }
  }
  // With length 10, a 5-byte reference at done = 8 ends at 13, so 3 bytes are dropped.
  const long tail = o - kWindow - long(done - length);  // a last reference may run past the length
  if (tail > 0 && write(out, obuf + kWindow, size_t(tail)) != tail) return -1;
  return (long long)length;
}
