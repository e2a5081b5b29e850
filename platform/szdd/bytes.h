#pragma once
// Byte sources and sinks over Qt devices and over memory: the I/O layer under the SZDD codec, so that files,
// tests and the fuzzer drive the same code.
#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <limits>

namespace bytes {

class Source {
 public:
  virtual ~Source() = default;
  // Reads up to max bytes into buf: the count read, 0 at the end of the data, -1 on a read error.
  virtual qint64 read(uchar* buf, qint64 max) = 0;
};

class Sink {
 public:
  virtual ~Sink() = default;
  // Writes all n bytes of buf; false on a write error.
  virtual bool write(const uchar* buf, qint64 n) = 0;
  // Pushes out what is buffered below this sink (a file's buffer); false when that fails.
  virtual bool finish() { return true; }
};

// Reads until n bytes are in buf or the source ends: the count read (less than n only at the end), or -1.
qint64 ReadFull(Source& src, uchar* buf, qint64 n);

// Reads an open QIODevice from its current position.
class DeviceSource : public Source {
 public:
  explicit DeviceSource(QIODevice& dev) : dev_(dev) {}
  qint64 read(uchar* buf, qint64 max) override;

 private:
  QIODevice& dev_;
};

// Writes to an open QIODevice; finish() flushes a file device and reports its error.
class DeviceSink : public Sink {
 public:
  explicit DeviceSink(QIODevice& dev) : dev_(dev) {}
  bool write(const uchar* buf, qint64 n) override;
  bool finish() override;

 private:
  QIODevice& dev_;
};

// Reads a block of memory that outlives the source.
class MemorySource : public Source {
 public:
  explicit MemorySource(QByteArrayView data) : data_(data) {}
  qint64 read(uchar* buf, qint64 max) override;

 private:
  QByteArrayView data_;
  qsizetype pos_ = 0;
};

// Appends to a QByteArray; refuses to grow it past limit bytes (a write error), so tests can fake a full
// disk.
class MemorySink : public Sink {
 public:
  explicit MemorySink(QByteArray& out, qsizetype limit = std::numeric_limits<qsizetype>::max())
      : out_(out), limit_(limit) {}
  bool write(const uchar* buf, qint64 n) override;

 private:
  QByteArray& out_;
  qsizetype limit_;
};

}  // namespace bytes
