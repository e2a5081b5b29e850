#include "SingleInstance.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>

QStringList TInstanceLock::defaultPaths() {
  const QString forTests = qEnvironmentVariable("TOCSIN_SETUP_LOCK_DIR");
  if (forTests.startsWith(QLatin1Char('/'))) return {forTests + "/tocsin-setup.lock"};
  // From the user id alone: every installer of the user meets at the same file, whatever its environment.
  const uid_t uid = geteuid();
  const QString runtime = "/run/user/" + QString::number(uid);
  struct stat st;
  if (stat(QFile::encodeName(runtime).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid)
    return {runtime + "/tocsin-setup.lock"};
  if (const passwd* pw = getpwuid(uid); pw && pw->pw_dir && pw->pw_dir[0] == '/')
    return {QDir::cleanPath(QFile::decodeName(pw->pw_dir)) + "/.tocsin-setup.lock"};
  return {};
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
