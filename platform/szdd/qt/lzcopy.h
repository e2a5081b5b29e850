#pragma once
// The SZDD codec (szdd.h) over Qt devices: LZCopy of the LZ expansion library, and the byte source and sink
// it uses.
#include <QIODevice>
#include <QString>
#include <optional>

#include "bytes.h"
#include "szdd.h"

namespace bytes {

// Reads an open QIODevice from its current position.
class DeviceSource : public Source {
 public:
  explicit DeviceSource(QIODevice& dev) : dev_(dev) {}
  int64_t read(uint8_t* buf, int64_t max) override;

 private:
  QIODevice& dev_;
};

// Writes to an open QIODevice; finish() flushes a file device and reports its error.
class DeviceSink : public Sink {
 public:
  explicit DeviceSink(QIODevice& dev) : dev_(dev) {}
  bool write(const uint8_t* buf, int64_t n) override;
  bool finish() override;

 private:
  QIODevice& dev_;
};

}  // namespace bytes

namespace szdd {

// ExpandedLength() of a file named by Qt.
std::optional<qint64> ExpandedLength(const QString& path);

}  // namespace szdd

// LZCopy of the LZ expansion library: from an open source to an open target, starting at their current
// positions; the number of bytes written, or a negative szdd::Error. A file without the SZDD header is copied
// unchanged.
qint32 LZCopy(QIODevice& source, QIODevice& target);
