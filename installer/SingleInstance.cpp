#include "SingleInstance.h"

#include <unistd.h>

#include <QDir>

#include "xdg.h"

QStringList TInstanceLock::defaultPaths() {
  QStringList paths;
  if (const auto runtime = xdg::RuntimeDir()) paths << *runtime + "/tocsin-setup.lock";
  // Per user: in a shared directory another user's lock must neither block nor be taken over.
  paths << QDir::tempPath() + "/tocsin-setup-" + QString::number(geteuid()) + ".lock";
  return paths;
}

TInstanceLock::TInstanceLock(const QStringList& lockPaths) : paths_(lockPaths) {}

bool TInstanceLock::tryLock() {
  for (const QString& path : paths_) {
    auto lock = std::make_unique<QLockFile>(path);
    // Only a dead owner makes a lock stale: an installer may well run longer than any fixed age.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
      lock_ = std::move(lock);
      return true;
    }
    if (lock->error() == QLockFile::LockFailedError) return false;  // held by a running installer
  }
  return true;
}

QString TInstanceLock::heldPath() const {
  return lock_ ? lock_->fileName() : QString();
}
