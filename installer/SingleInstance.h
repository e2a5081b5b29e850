#pragma once
// The installer's single-instance test: a lock file in the user's runtime directory.
#include <QLockFile>
#include <QString>

class TInstanceLock {
 public:
  // The lock file of the installer: "tocsin-setup.lock" in the runtime directory, or lockPath when given.
  explicit TInstanceLock(const QString& lockPath = QString());
  // True when no other running installer holds the lock; it is then held until this object goes.
  // A lock left by an installer that no longer runs does not count.
  bool tryLock();
  static QString defaultPath();

 private:
  QLockFile lock_;
};
