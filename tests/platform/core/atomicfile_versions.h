#pragma once
// The contents that the killed writer (atomicfile_writer.cpp) writes one after another: version k is a
// header line naming k and 8 to 64 KiB of one letter, so a torn or mixed file matches no version.
#include <QByteArray>

namespace atomicfile_test {

inline QByteArray Version(int k) {
  return "version " + QByteArray::number(k) + "\n" + QByteArray(8192 * (1 + k % 8), char('a' + k % 26));
}

// k when bytes are exactly version k, else -1.
inline int VersionOf(const QByteArray& bytes) {
  const qsizetype nl = bytes.indexOf('\n');
  if (!bytes.startsWith("version ") || nl < 0) return -1;
  bool ok = false;
  const int k = bytes.mid(8, nl - 8).toInt(&ok);
  return ok && k >= 0 && bytes == Version(k) ? k : -1;
}

}  // namespace atomicfile_test
