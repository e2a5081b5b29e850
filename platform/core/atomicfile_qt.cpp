/*
 * Converts between Qt types and the plain strings and byte views of the atomic writer, and lets
 * QIODevice code feed an open Writer, which stays owned by the caller and must outlive the Device.
 */
#include "atomicfile_qt.h"

#include <QFile>
#include <cerrno>
#include <cstring>

namespace atomicfile {

std::string PathOf(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

QString MessageOf(const Result& result) {
  return QString::fromLocal8Bit(result.message);
}

Result SystemError(int error) {
  return {error, std::strerror(error)};
}

Result Refused(const QString& why) {
  return {EINVAL, why.toLocal8Bit().toStdString()};
}

Result Replace(const QString& path, QByteArrayView bytes, const Options& options) {
  return Replace(PathOf(path), std::string_view(bytes.data(), size_t(bytes.size())), options);
}

Device::Device(Writer& writer) : writer_(writer) {
  QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 Device::writeData(const char* data, qint64 size) {
  // The writer takes a block whole or fails, so a short count is never returned.
  if (writer_.write(data, size_t(size))) return size;
  setErrorString(MessageOf(writer_.result()));
  return -1;
}

}  // namespace atomicfile
