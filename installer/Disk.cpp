/*
 * Measures the free space for a path, words it for display and creates directories. FreeBytes
 * supplies a byte count, with -1 for unknown; KbOfBytes turns it into a capped 32-bit figure,
 * while FreeSpaceText turns it into uncapped text. The directory functions share a helper that
 * drops one final slash.
 */
#include "Disk.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <limits>

namespace {
QString withoutFinalSlash(const QString& dir) {
  if (dir.size() > 1 && dir.endsWith('/')) return dir.chopped(1);
  return dir;
}
}  // namespace

qint64 FreeBytes(const QString& path) {
  if (path.isEmpty()) return -1;
  QString p = QFileInfo(path).absoluteFilePath();
  // A directory that does not exist yet lies on the file system of its nearest existing parent.
  while (!QFileInfo(p).isDir()) {
    const QString up = QFileInfo(p).absolutePath();
    // An unchanged path means the climb has reached "/" and has no parent left to try.
    if (up == p) return -1;
    p = up;
  }
  struct statvfs st {};
  if (statvfs(QFile::encodeName(p).constData(), &st) != 0) return -1;
  return qint64(st.f_bavail) * qint64(st.f_frsize);
}

qint32 FreeKb(const QString& path) {
  return KbOfBytes(FreeBytes(path));
}

qint32 KbOfBytes(qint64 bytes) {
  if (bytes < 0) return 0;
  return qint32(std::min<qint64>(bytes / 1000, std::numeric_limits<qint32>::max()));
}

QString KbText(qint64 kb) {
  constexpr qint64 kMaxFigure = 999999999;
  if (kb <= kMaxFigure) return QString::number(kb) + " Kb";
  // 1000000000 Kb would need ten digits, so it shows as "1000000 MB".
  if (kb / 1000 <= kMaxFigure) return QString::number(kb / 1000) + " MB";
  return QString::number(kb / 1000000) + " GB";
}

QString FreeSpaceText(qint64 bytes) {
  return KbText(bytes < 0 ? 0 : bytes / 1000);
}

bool DirectoryExists(const QString& dir) {
  const QString d = withoutFinalSlash(dir);
  return !d.isEmpty() && QFileInfo(d).isDir();
}

bool ForceDirectories(const QString& dir, atomicfile::Result* cause) {
  const QString d = withoutFinalSlash(dir);
  auto failed = [&](int error) {
    if (cause) *cause = atomicfile::SystemError(error);
    return false;
  };
  if (d.isEmpty()) return failed(ENOENT);
  // Level by level, as mkdir -p, so that a failure has the system's cause.
  for (qsizetype end = d.indexOf(QLatin1Char('/'), 1);; end = d.indexOf(QLatin1Char('/'), end + 1)) {
    // The search starts at 1 to skip the leading slash: "/a/b" gives "/a", then "/a/b". A level
    // that ends in "/" is the root or comes from a doubled slash, and needs no mkdir.
    const QString level = end < 0 ? d : d.left(end);
    if (!level.endsWith(QLatin1Char('/')) && !QFileInfo(level).isDir()) {
      // EEXIST is let through because the level may have appeared since the check; the next test
      // tells a directory from a file of that name.
      if (::mkdir(QFile::encodeName(level).constData(), 0777) != 0 && errno != EEXIST) return failed(errno);
      if (!QFileInfo(level).isDir()) return failed(ENOTDIR);
    }
    if (end < 0) return true;
  }
}
