#pragma once
// The atomic file replacement (atomicfile.h) for Qt code: file names and messages as QString, bytes as
// QByteArrayView, and a QIODevice over a writer.
#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <string>

#include "atomicfile.h"

namespace atomicfile {

// The bytes that name path on this system (QFile::encodeName).
std::string PathOf(const QString& path);

// The result's message as text.
QString MessageOf(const Result& result);

// The result of a system call that failed with error (an errno value): that error and its text.
Result SystemError(int error);
// A write refused before it began, for a reason of the caller's: EINVAL and why.
Result Refused(const QString& why);

// Replaces path by bytes in one call.
Result Replace(const QString& path, QByteArrayView bytes, const Options& options = {});

// An unbuffered, write-only QIODevice over an open Writer, for code that writes to a QIODevice; a failed
// write sets the device's error string to the writer's message.
class Device : public QIODevice {
 public:
  explicit Device(Writer& writer);
  bool isSequential() const override { return true; }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override;

 private:
  Writer& writer_;
};

}  // namespace atomicfile
