#include "SingleInstance.h"

#include <QDir>

#include "xdg.h"

QString TInstanceLock::defaultPath() {
  return xdg::RuntimeDir().value_or(QDir::tempPath()) + "/tocsin-setup.lock";
}

TInstanceLock::TInstanceLock(const QString& lockPath) : lock_(lockPath.isEmpty() ? defaultPath() : lockPath) {
  // Only a dead owner makes a lock stale: an installer may well run longer than any fixed age.
  lock_.setStaleLockTime(0);
}

bool TInstanceLock::tryLock() {
  return lock_.tryLock(0);
}
