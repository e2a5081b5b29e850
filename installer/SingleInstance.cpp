#include "SingleInstance.h"

#include <QDir>
#include <QStandardPaths>

QString TInstanceLock::defaultPath() {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) dir = QDir::tempPath();
  return dir + "/tocsin-setup.lock";
}

TInstanceLock::TInstanceLock(const QString& lockPath) : lock_(lockPath.isEmpty() ? defaultPath() : lockPath) {
  // Only a dead owner makes a lock stale: an installer may well run longer than any fixed age.
  lock_.setStaleLockTime(0);
}

bool TInstanceLock::tryLock() {
  return lock_.tryLock(0);
}
