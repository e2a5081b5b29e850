// The single-instance lock.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "SingleInstance.h"

// Both lock objects live in this one process, so exclusion is checked between objects, not just
// between programs. The inner block matters: the first object must still exist while the second
// tries.
TEST(SetupInstanceLock, HeldByARunningInstanceOnly) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/setup.lock";
  {
    TInstanceLock first({path});
    ASSERT_TRUE(first.tryLock());
    TInstanceLock second({path});
    EXPECT_FALSE(second.tryLock());
  }
  // Nothing released the lock explicitly. Leaving the block destroyed both objects, and that alone
  // must free the path.
  TInstanceLock afterFirstEnded({path});
  EXPECT_TRUE(afterFirstEnded.tryLock());
}

// A lock file left behind: it blocks while its owner runs, however old it is, and not once the owner died.
TEST(SetupInstanceLock, ALeftLockCountsOnlyWhileItsOwnerRuns) {
  QProcess gone;
  gone.start("sleep", {"0"});
  ASSERT_TRUE(gone.waitForStarted());
  // The id is read while the child is still known to QProcess, which reports 0 once the program
  // has finished. Waiting for the end afterwards also reaps the child, so the id no longer names a
  // process.
  const qint64 deadPid = gone.processId();
  ASSERT_TRUE(gone.waitForFinished());
  // The running case pairs this process's id with its own executable name, so the record describes
  // a process that really exists.
  const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  struct Case {
    const char* name;
    qint64 pid;
    QString app;
    int ageSeconds;
    bool free;
  };
  for (const Case& c :
       {Case{"dead owner", deadPid, "setup", 0, true},
        Case{"running owner, an hour old", QCoreApplication::applicationPid(), self, 3600, false}}) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/setup.lock";
    QFile left(path);
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    // The record has three lines: process id, program name and host name. The host is this
    // machine, so the id can be looked up here.
    left.write(QByteArray::number(c.pid) + "\n" + c.app.toUtf8() + "\n" +
               QSysInfo::machineHostName().toUtf8() + "\n");
    left.setFileTime(QDateTime::currentDateTime().addSecs(-c.ageSeconds), QFileDevice::FileModificationTime);
    left.close();
    TInstanceLock lock({path});
    EXPECT_EQ(lock.tryLock(), c.free) << c.name;
  }
}

// A place where no lock can be made is passed over; with none left the installer runs unguarded.
TEST(SetupInstanceLock, APlaceWithoutALockIsPassedOver) {
  QTemporaryDir dir;
  const QString missing = dir.path() + "/missing/setup.lock";  // the runtime directory is gone
  QFile plain(dir.path() + "/plain");
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  // The parent of this path is a regular file, so no lock file can be created below it, whatever
  // the permissions.
  const QString underFile = dir.path() + "/plain/setup.lock";
  const QString usable = dir.path() + "/setup.lock";

  TInstanceLock none({missing, underFile});
  // A true result does not prove that a lock is held: with no usable place it comes with an empty
  // heldPath.
  EXPECT_TRUE(none.tryLock());
  EXPECT_EQ(none.heldPath(), "");

  TInstanceLock first({missing, underFile, usable});
  ASSERT_TRUE(first.tryLock());
  EXPECT_EQ(first.heldPath(), usable);
  // A held place is not treated like an unusable one: the missing directory is skipped, but the
  // lock held by first gives a refusal.
  TInstanceLock second({missing, usable});
  EXPECT_FALSE(second.tryLock());  // the running one holds the next place
}

// The place comes from the user id: the environment's runtime, temporary and home directories change nothing.
TEST(SetupInstanceLock, OnePlaceFromTheUserIdWhateverTheEnvironment) {
  const char* vars[] = {"XDG_RUNTIME_DIR", "TMPDIR", "HOME", "TOCSIN_SETUP_LOCK_DIR"};
  std::vector<QByteArray> saved;
  // qgetenv gives a null array for an unset variable and an empty one for a variable set to
  // nothing. The restoring loop at the end relies on that difference.
  for (const char* v : vars) saved.push_back(qgetenv(v));
  // This variable overrides the place, as the end of the test shows, so it must be gone before the
  // default is checked.
  qunsetenv("TOCSIN_SETUP_LOCK_DIR");
  const uid_t uid = geteuid();
  const QString runtime = "/run/user/" + QString::number(uid);
  struct stat st;
  const passwd* pw = getpwuid(uid);
  ASSERT_NE(pw, nullptr);
  // For user id 1000 this is /run/user/1000/tocsin-setup.lock if that directory exists and belongs
  // to the user. Otherwise it is a hidden file in the home directory of the password entry, not of
  // HOME.
  const QString expected = stat(QFile::encodeName(runtime).constData(), &st) == 0 && st.st_uid == uid
                               ? runtime + "/tocsin-setup.lock"
                               : QString::fromLocal8Bit(pw->pw_dir) + "/.tocsin-setup.lock";
  // The empty round unsets the three variables; the other gives each a different value, such as
  // /tmp/elsewhere/HOME, so following any of them would show.
  for (const char* env : {"", "/tmp/elsewhere"}) {
    for (const char* v : {"XDG_RUNTIME_DIR", "TMPDIR", "HOME"})
      *env ? qputenv(v, QByteArray(env) + "/" + v) : qunsetenv(v);
    EXPECT_EQ(TInstanceLock::defaultPaths(), QStringList({expected})) << env;
  }
  qputenv("TOCSIN_SETUP_LOCK_DIR", "/tmp/for-tests");
  EXPECT_EQ(TInstanceLock::defaultPaths(), QStringList({"/tmp/for-tests/tocsin-setup.lock"}));
  for (size_t i = 0; i < saved.size(); ++i)
    saved[i].isNull() ? qunsetenv(vars[i]) : qputenv(vars[i], saved[i]);
}
