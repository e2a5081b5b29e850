#pragma once
// The installer's single-instance test: a lock file held while the installer runs.
#include <QLockFile>
#include <QString>
#include <QStringList>
#include <memory>

class TInstanceLock {
 public:
  // Tries the lock files in order, by default defaultPaths().
  explicit TInstanceLock(const QStringList& lockPaths = defaultPaths());
  // False only when another running installer holds the lock; a lock left by an installer that no longer
  // runs does not count. A place where no lock file can be made (a missing or read-only directory) is passed
  // over for the next; when none works the installer runs unguarded, since refusing to run at all would do
  // more harm than a rare second instance. On true the lock, if any, is held until this object goes.
  bool tryLock();
  // The lock file now held, or empty.
  QString heldPath() const;

  // One place, from the user id (not from XDG_RUNTIME_DIR, TMPDIR or HOME): "tocsin-setup.lock" in
  // /run/user/<uid> when that directory exists and belongs to the user, else ".tocsin-setup.lock" in the
  // user's home directory of the password database. TOCSIN_SETUP_LOCK_DIR, when absolute, names the
  // directory instead (tests that run many installers of one user side by side).
  static QStringList defaultPaths();

 private:
  QStringList paths_;
  std::unique_ptr<QLockFile> lock_;
};
