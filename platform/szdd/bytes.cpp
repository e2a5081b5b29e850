/*
 * Reads from descriptors and memory may come back short; ReadFull repeats them until the buffer is
 * full or the data ends.
 */
#include "bytes.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace bytes {

int64_t ReadFull(Source& src, uint8_t* buf, int64_t n) {
  int64_t got = 0;
  while (got < n) {
    const int64_t r = src.read(buf + got, n - got);
    if (r < 0) return -1;
    if (r == 0) break;
    got += r;
  }
  return got;
}

int64_t FdSource::read(uint8_t* buf, int64_t max) {
  for (;;) {
    const ssize_t r = ::read(fd_, buf, size_t(max));
    // A signal that arrives before any byte is no read error, so retry.
    if (r < 0 && errno == EINTR) continue;
    return r;
  }
}

int64_t MemorySource::read(uint8_t* buf, int64_t max) {
  const size_t n = std::min(size_t(max), data_.size - pos_);
  // An empty view's data may be null, which memcpy must not get.
  if (n == 0) return 0;
  std::memcpy(buf, data_.data + pos_, n);
  pos_ += n;
  return int64_t(n);
}

}  // namespace bytes
