/*
 * Lets the SZDD codec run over Qt devices. LZCopy checks that both devices are open in the right
 * direction, wraps them and returns the result of szdd::Expand as it is; the codec then pulls
 * through DeviceSource and pushes through DeviceSink. Both adapters hold references, so the
 * devices must outlive them.
 */
#include "lzcopy.h"

#include <QFile>
#include <QFileDevice>

namespace bytes {

int64_t DeviceSource::read(uint8_t* buf, int64_t max) {
  for (;;) {
    const qint64 r = dev_.read(reinterpret_cast<char*>(buf), max);
    // A sequential device (pipe, socket) may have nothing yet without being at its end.
    if (r == 0 && max > 0 && dev_.isSequential() && !dev_.atEnd() && dev_.waitForReadyRead(-1)) continue;
    return r;
  }
}

bool DeviceSink::write(const uint8_t* buf, int64_t n) {
  // A device may take only part of a block: the rest is offered again until none is left.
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

}  // namespace bytes

namespace szdd {

std::optional<qint64> ExpandedLength(const QString& path) {
  return ExpandedLength(QFile::encodeName(path).toStdString());
}

}  // namespace szdd

qint32 LZCopy(QIODevice& source, QIODevice& target) {
  if (!source.isOpen() || !source.isReadable()) return szdd::BadSource;
  if (!target.isOpen() || !target.isWritable()) return szdd::BadTarget;
  bytes::DeviceSource src(source);
  bytes::DeviceSink sink(target);
  return szdd::Expand(src, sink);
}
