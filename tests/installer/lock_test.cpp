// The single-instance lock.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "SingleInstance.h"

TEST(SetupInstanceLock, HeldByARunningInstanceOnly) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/setup.lock";
  {
    TInstanceLock first(path);
    ASSERT_TRUE(first.tryLock());
    TInstanceLock second(path);
    EXPECT_FALSE(second.tryLock());
  }
  TInstanceLock afterFirstEnded(path);
  EXPECT_TRUE(afterFirstEnded.tryLock());
}

// A lock file left behind: it blocks while its owner runs, however old it is, and not once the owner died.
TEST(SetupInstanceLock, ALeftLockCountsOnlyWhileItsOwnerRuns) {
  QProcess gone;
  gone.start("sleep", {"0"});
  ASSERT_TRUE(gone.waitForStarted());
  const qint64 deadPid = gone.processId();
  ASSERT_TRUE(gone.waitForFinished());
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
    left.write(QByteArray::number(c.pid) + "\n" + c.app.toUtf8() + "\n" +
               QSysInfo::machineHostName().toUtf8() + "\n");
    left.setFileTime(QDateTime::currentDateTime().addSecs(-c.ageSeconds), QFileDevice::FileModificationTime);
    left.close();
    TInstanceLock lock(path);
    EXPECT_EQ(lock.tryLock(), c.free) << c.name;
  }
}
