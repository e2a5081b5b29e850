#include "szdd.h"

#include <QFile>
#include <cstring>
#include <limits>
#include <vector>

#include "lzss.h"

namespace szdd {
namespace {

constexpr uchar kSignature[8] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};
constexpr uchar kModeA = 'A';
constexpr quint64 kMaxLength = std::numeric_limits<qint32>::max();

qint32 copyPlain(const uchar* head, qint64 headLen, bytes::Source& src, bytes::Sink& sink) {
  if (!sink.write(head, headLen)) return WriteFailed;
  quint64 total = quint64(headLen);
  std::vector<uchar> buf(1 << 16);
  for (;;) {
    const qint64 got = src.read(buf.data(), qint64(buf.size()));
    if (got < 0) return Corrupt;
    if (got == 0) break;
    total += quint64(got);
    if (total > kMaxLength) return TooLong;  // the count would not fit the result
    if (!sink.write(buf.data(), got)) return WriteFailed;
  }
  return sink.finish() ? qint32(total) : WriteFailed;
}

}  // namespace

QString ErrorText(qint32 code) {
  switch (code) {
    case BadSource:
      return QStringLiteral("the source cannot be read");
    case BadTarget:
      return QStringLiteral("the target cannot be written");
    case Corrupt:
      return QStringLiteral("the compressed data is cut short or cannot be read");
    case WriteFailed:
      return QStringLiteral("writing the target failed");
    case TooLong:
      return QStringLiteral("the file is larger than 2,147,483,647 bytes");
    case UnknownMode:
      return QStringLiteral("the file is compressed in an unknown mode");
  }
  return code < 0 ? QStringLiteral("unknown error %1").arg(code) : QString();
}

namespace {
// The expanded length a header announces, 32-bit little-endian at offset 10.
quint64 announcedLength(const uchar* head) {
  return quint64(head[10]) | quint64(head[11]) << 8 | quint64(head[12]) << 16 | quint64(head[13]) << 24;
}
// The container's error for the stream's outcome; 0 for success.
qint32 errorOf(lzss::Status status) {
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

qint32 Expand(bytes::Source& src, bytes::Sink& sink) {
  uchar head[kHeaderSize];
  const qint64 n = bytes::ReadFull(src, head, kHeaderSize);
  if (n < 0) return Corrupt;
  if (n < qint64(sizeof kSignature) || std::memcmp(head, kSignature, sizeof kSignature) != 0)
    return copyPlain(head, n, src, sink);
  if (n < kHeaderSize) return Corrupt;
  if (head[8] != kModeA) return UnknownMode;
  const quint64 length = announcedLength(head);
  if (length > kMaxLength) return TooLong;
  if (const qint32 e = errorOf(lzss::Expand(src, sink, length))) return e;
  return sink.finish() ? qint32(length) : WriteFailed;
}

qint64 Compress(bytes::Source& src, quint64 length, bytes::Sink& sink, char lastChar) {
  if (length > kMaxLength) return TooLong;
  uchar head[kHeaderSize];
  std::memcpy(head, kSignature, sizeof kSignature);
  head[8] = kModeA;
  head[9] = uchar(lastChar);
  for (int i = 0; i < 4; ++i) head[10 + i] = uchar(length >> (8 * i));
  qint64 written = 0;
  struct Counting : bytes::Sink {
    bytes::Sink& inner;
    qint64& count;
    Counting(bytes::Sink& s, qint64& c) : inner(s), count(c) {}
    bool write(const uchar* buf, qint64 n) override {
      count += n;
      return inner.write(buf, n);
    }
    bool finish() override { return inner.finish(); }
  } counting(sink, written);
  if (!counting.write(head, kHeaderSize)) return WriteFailed;
  if (const qint32 e = errorOf(lzss::Compress(src, length, counting))) return e;
  return counting.finish() ? written : WriteFailed;
}

qint64 Compress(QByteArrayView data, bytes::Sink& sink, char lastChar) {
  if (quint64(data.size()) > kMaxLength) return TooLong;
  bytes::MemorySource src(data);
  return Compress(src, quint64(data.size()), sink, lastChar);
}

std::optional<qint64> ExpandedLength(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray head = f.read(kHeaderSize);
  if (head.size() < qsizetype(sizeof kSignature) ||
      std::memcmp(head.constData(), kSignature, sizeof kSignature))
    return f.size();
  if (head.size() < kHeaderSize) return std::nullopt;
  return qint64(announcedLength(reinterpret_cast<const uchar*>(head.constData())));
}

char LastCharOf(const QString& expandedName) {
  if (expandedName.isEmpty()) return 0;
  const QChar c = expandedName.back();
  return c.unicode() > 0x20 && c.unicode() < 0x7F ? char(c.unicode()) : 0;
}

}  // namespace szdd

qint32 LZCopy(QIODevice& source, QIODevice& target) {
  if (!source.isOpen() || !source.isReadable()) return szdd::BadSource;
  if (!target.isOpen() || !target.isWritable()) return szdd::BadTarget;
  bytes::DeviceSource src(source);
  bytes::DeviceSink sink(target);
  return szdd::Expand(src, sink);
}
