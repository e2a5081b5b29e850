#include "bytes.h"

#include <QFileDevice>
#include <algorithm>
#include <cstring>

namespace bytes {

qint64 ReadFull(Source& src, uchar* buf, qint64 n) {
  qint64 got = 0;
  while (got < n) {
    const qint64 r = src.read(buf + got, n - got);
    if (r < 0) return -1;
    if (r == 0) break;
    got += r;
  }
  return got;
}

qint64 DeviceSource::read(uchar* buf, qint64 max) {
  for (;;) {
    const qint64 r = dev_.read(reinterpret_cast<char*>(buf), max);
    // A sequential device (pipe, socket) may have nothing yet without being at its end.
    if (r == 0 && max > 0 && dev_.isSequential() && !dev_.atEnd() && dev_.waitForReadyRead(-1)) continue;
    return r;
  }
}

bool DeviceSink::write(const uchar* buf, qint64 n) {
  while (n > 0) {
    const qint64 w = dev_.write(reinterpret_cast<const char*>(buf), n);
    if (w <= 0) return false;
    buf += w;
    n -= w;
  }
  return true;
}

bool DeviceSink::finish() {
  if (auto* file = qobject_cast<QFileDevice*>(&dev_))
    return file->flush() && file->error() == QFileDevice::NoError;
  return true;
}

qint64 MemorySource::read(uchar* buf, qint64 max) {
  const qint64 n = std::min<qint64>(max, data_.size() - pos_);
  if (n <= 0) return 0;
  std::memcpy(buf, data_.data() + pos_, size_t(n));
  pos_ += n;
  return n;
}

bool MemorySink::write(const uchar* buf, qint64 n) {
  if (n > limit_ - out_.size()) return false;
  out_.append(reinterpret_cast<const char*>(buf), qsizetype(n));
  return true;
}

}  // namespace bytes
