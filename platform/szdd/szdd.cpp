/*
 * Reads and writes SZDD files around the LZSS coder. Expand reads the header first and takes one
 * of two paths: without the signature the bytes go through copyPlain, otherwise the header's mode
 * and length are checked and lzss::Expand produces the data. Compress writes the header, then the
 * stream. Both call the sink's finish() last, and a failure there turns a complete result into
 * WriteFailed.
 */
#include "szdd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <limits>
#include <vector>

#include "lzss.h"

namespace szdd {
namespace {

constexpr uint8_t kSignature[8] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};
constexpr uint8_t kModeA = 'A';
// Results share an int32_t with the negative error codes, so this is the largest length that can
// be returned.
constexpr uint64_t kMaxLength = std::numeric_limits<int32_t>::max();

// head holds bytes that Expand has already taken from src, so they must go out before the rest. A
// 5-byte source comes here with headLen 5, the first read gives 0 and the result is 5.
int32_t copyPlain(const uint8_t* head, int64_t headLen, bytes::Source& src, bytes::Sink& sink) {
  if (!sink.write(head, headLen)) return WriteFailed;
  uint64_t total = uint64_t(headLen);
  std::vector<uint8_t> buf(1 << 16);
  for (;;) {
    const int64_t got = src.read(buf.data(), int64_t(buf.size()));
    if (got < 0) return Corrupt;
    if (got == 0) break;
    total += uint64_t(got);
    if (total > kMaxLength) return TooLong;  // the count would not fit the result
    if (!sink.write(buf.data(), got)) return WriteFailed;
  }
  return sink.finish() ? int32_t(total) : WriteFailed;
}

}  // namespace

std::string ErrorText(int32_t code) {
  switch (code) {
    case BadSource:
      return "the source cannot be read";
    case BadTarget:
      return "the target cannot be written";
    case Corrupt:
      return "the compressed data is cut short or cannot be read";
    case WriteFailed:
      return "writing the target failed";
    case TooLong:
      return "the file is larger than 2,147,483,647 bytes";
    case UnknownMode:
      return "the file is compressed in an unknown mode";
  }
  return code < 0 ? "unknown error " + std::to_string(code) : std::string();
}

namespace {
// The expanded length a header announces, 32-bit little-endian at offset 10.
uint64_t announcedLength(const uint8_t* head) {
  // Each byte is widened before its shift, so a top byte of 0x80 or more cannot make the value
  // negative. The bytes 10 27 00 00 give 0x2710, which is 10000.
  return uint64_t(head[10]) | uint64_t(head[11]) << 8 | uint64_t(head[12]) << 16 | uint64_t(head[13]) << 24;
}
// The container's error for the stream's outcome; 0 for success.
int32_t errorOf(lzss::Status status) {
  switch (status) {
    case lzss::Status::Ok:
      return 0;
    case lzss::Status::Truncated:
    case lzss::Status::ReadError:
      return Corrupt;
    case lzss::Status::WriteError:
      return WriteFailed;
  }
  return Corrupt;
}
}  // namespace

int32_t Expand(bytes::Source& src, bytes::Sink& sink) {
  uint8_t head[kHeaderSize];
  const int64_t n = bytes::ReadFull(src, head, kHeaderSize);
  if (n < 0) return Corrupt;
  // The count is tested first, so memcmp looks only at bytes that were read. Fewer than 8 bytes
  // are a plain file; 8 to 13 bytes that begin with the signature are a header cut short.
  if (n < int64_t(sizeof kSignature) || std::memcmp(head, kSignature, sizeof kSignature) != 0)
    return copyPlain(head, n, src, sink);
  if (n < kHeaderSize) return Corrupt;
  if (head[8] != kModeA) return UnknownMode;
  const uint64_t length = announcedLength(head);
  // Refused before the stream is touched, so nothing has been written yet.
  if (length > kMaxLength) return TooLong;
  if (const int32_t e = errorOf(lzss::Expand(src, sink, length))) return e;
  return sink.finish() ? int32_t(length) : WriteFailed;
}

int64_t Compress(bytes::Source& src, uint64_t length, bytes::Sink& sink, char lastChar) {
  if (length > kMaxLength) return TooLong;
  uint8_t head[kHeaderSize];
  std::memcpy(head, kSignature, sizeof kSignature);
  head[8] = kModeA;
  head[9] = uint8_t(lastChar);
  // Low byte first, as announcedLength reads it: 10000 is stored as 10 27 00 00.
  for (int i = 0; i < 4; ++i) head[10 + i] = uint8_t(length >> (8 * i));
  int64_t written = 0;
  // lzss::Compress returns only a status, so this sink counts the bytes on their way through. The
  // count rises before the inner write is tried, which does no harm because it is returned only
  // when every write succeeded.
  struct Counting : bytes::Sink {
    bytes::Sink& inner;
    int64_t& count;
    Counting(bytes::Sink& s, int64_t& c) : inner(s), count(c) {}
    bool write(const uint8_t* buf, int64_t n) override {
      count += n;
      return inner.write(buf, n);
    }
    bool finish() override { return inner.finish(); }
  } counting(sink, written);
  if (!counting.write(head, kHeaderSize)) return WriteFailed;
  if (const int32_t e = errorOf(lzss::Compress(src, length, counting))) return e;
  return counting.finish() ? written : WriteFailed;
}

int64_t Compress(bytes::View data, bytes::Sink& sink, char lastChar) {
  if (data.size > kMaxLength) return TooLong;
  bytes::MemorySource src(data);
  return Compress(src, data.size, sink, lastChar);
}

std::optional<int64_t> ExpandedLength(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  bytes::FdSource src(fd);
  uint8_t head[kHeaderSize];
  const int64_t n = bytes::ReadFull(src, head, kHeaderSize);
  struct stat st;
  // fstat needs the open descriptor, so both outcomes are gathered here and the single close below
  // serves success and failure alike.
  const bool known = n >= 0 && fstat(fd, &st) == 0;
  close(fd);
  if (!known) return std::nullopt;
  if (n < int64_t(sizeof kSignature) || std::memcmp(head, kSignature, sizeof kSignature) != 0)
    return int64_t(st.st_size);
  if (n < kHeaderSize) return std::nullopt;
  return int64_t(announcedLength(head));
}

char LastCharOf(std::string_view expandedName) {
  if (expandedName.empty()) return 0;
  // Where char is signed, UTF-8 bytes from 0x80 up would compare as negative. "a.exe" gives 'e'; a
  // name ending in a space or an accented letter gives 0.
  const unsigned char c = static_cast<unsigned char>(expandedName.back());
  return c > 0x20 && c < 0x7F ? char(c) : 0;
}

}  // namespace szdd
