// Atomic file replacement: the callers' options, refusals with their cause, a full disk, leftovers, and a
// writer killed at hundreds of points.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>
#include <random>
#include <thread>

#include "atomicfile_qt.h"
#include "atomicfile_versions.h"
#include "support.h"

extern char** environ;

namespace {

using atomicfile::Options;

QStringList entries(const QString& dir) {
  QStringList names =
      QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  names.sort();
  return names;
}

mode_t modeOf(const QString& path) {
  struct stat st;
  return stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

// Sets the umask for its lifetime.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(umask(mask)) {}
  ~Umask() { umask(old_); }

 private:
  mode_t old_;
};

// What stands at the target before the write.
enum class Kind { Missing, Regular, Link, MissingDir, UnderFile, Directory, Device, Pipe };

struct Case {
  const char* name;
  Kind kind;
  mode_t oldMode;  // Regular, Link: the existing file's mode
  Options options;
  int error;       // 0: the write succeeds
  mode_t newMode;  // the replaced file's mode, when it is a file
};

// The callers' options: the profile module (none), the program-group server (createDirectories), the
// installer's program file (addMode 0111) and the szdd tool (inPlaceForDevices).
const Case kCases[] = {
    {"new file: 0666 less the umask", Kind::Missing, 0, {}, 0, 0644},
    {"new program file: executable", Kind::Missing, 0, {.addMode = 0111}, 0, 0755},
    {"existing file keeps its mode", Kind::Regular, 0640, {}, 0, 0640},
    {"existing program file keeps its mode, made executable",
     Kind::Regular,
     0600,
     {.addMode = 0111},
     0,
     0711},
    {"set-group-ID bit kept", Kind::Regular, 02640, {}, 0, 02640},
    {"link: the file it names is replaced", Kind::Link, 0604, {}, 0, 0604},
    {"missing directory made on request", Kind::MissingDir, 0, {.createDirectories = true}, 0, 0644},
    {"missing directory refused", Kind::MissingDir, 0, {}, ENOENT, 0},
    {"read-only file refused, also for root", Kind::Regular, 0444, {}, EACCES, 0},
    {"read-only program file refused", Kind::Regular, 0555, {.addMode = 0111}, EACCES, 0},
    {"parent is a regular file", Kind::UnderFile, 0, {}, ENOTDIR, 0},
    {"parent is a regular file, directories on request",
     Kind::UnderFile,
     0,
     {.createDirectories = true},
     ENOTDIR,
     0},
    {"directory refused", Kind::Directory, 0, {.inPlaceForDevices = true}, EISDIR, 0},
    {"device written in place", Kind::Device, 0, {.inPlaceForDevices = true}, 0, 0},
    {"device refused", Kind::Device, 0, {}, EINVAL, 0},
    {"pipe written in place", Kind::Pipe, 0, {.inPlaceForDevices = true}, 0, 0},
    {"pipe refused", Kind::Pipe, 0, {}, EINVAL, 0},
};

TEST(AtomicFile, CallersOptionsAndRefusals) {
  const Umask mask(022);
  const QByteArray old = "old contents\n", fresh = "new contents\n";
  for (const bool named : {false, true}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + (named ? ", named temporary file" : ", unnamed temporary file"));
      QTemporaryDir dir;
      const QString target = c.kind == Kind::MissingDir  ? dir.filePath("sub/dir/t.ini")
                             : c.kind == Kind::UnderFile ? dir.filePath("blocker/t.ini")
                                                         : dir.filePath("t.ini");
      const QString file = c.kind == Kind::Link ? dir.filePath("real.ini") : target;
      switch (c.kind) {
        case Kind::Regular:
        case Kind::Link:
          ASSERT_TRUE(support::WriteFile(file, old));
          ASSERT_EQ(chmod(QFile::encodeName(file).constData(), c.oldMode), 0);
          if (c.kind == Kind::Link) {
            ASSERT_TRUE(QFile::link("real.ini", target));
          }
          break;
        case Kind::UnderFile:
          ASSERT_TRUE(support::WriteFile(dir.filePath("blocker"), "x"));
          break;
        case Kind::Directory:
          ASSERT_TRUE(QDir().mkpath(target));
          break;
        case Kind::Device:
          ASSERT_TRUE(QFile::link("/dev/null", target));
          break;
        case Kind::Pipe:
          ASSERT_EQ(mkfifo(QFile::encodeName(target).constData(), 0600), 0);
          break;
        default:
          break;
      }
      const QStringList before = entries(dir.path());

      // A pipe's reader; a refused write never opens the pipe, so the test opens it once itself.
      QByteArray received;
      std::thread reader;
      if (c.kind == Kind::Pipe)
        reader = std::thread([&] {
          const int fd = open(QFile::encodeName(target).constData(), O_RDONLY | O_CLOEXEC);
          char buf[4096];
          for (ssize_t n; fd >= 0 && (n = read(fd, buf, sizeof buf)) > 0;) received.append(buf, n);
          if (fd >= 0) close(fd);
        });

      Options options = c.options;
      options.namedTemporary = named;
      const atomicfile::Result r = atomicfile::Replace(target, fresh, options);
      if (c.kind == Kind::Pipe) {
        if (!r.ok()) {  // let the reader go
          const int fd = open(QFile::encodeName(target).constData(), O_WRONLY | O_CLOEXEC);
          if (fd >= 0) close(fd);
        }
        reader.join();
      }

      EXPECT_EQ(r.error, c.error) << r.message;
      EXPECT_EQ(r.ok(), r.message.empty()) << r.message;
      if (c.error != 0 && c.error != EINVAL) {
        EXPECT_EQ(r.message, strerror(c.error));
      }
      const bool isFile = c.kind != Kind::Device && c.kind != Kind::Pipe && c.kind != Kind::Directory &&
                          c.kind != Kind::UnderFile;
      if (isFile && c.error == 0) {
        EXPECT_EQ(support::ReadFile(file), fresh);
        EXPECT_EQ(modeOf(file) & 07777, c.newMode);
        EXPECT_TRUE(S_ISREG(modeOf(file)));
      } else if (isFile && c.kind != Kind::MissingDir && c.kind != Kind::Missing) {
        EXPECT_EQ(support::ReadFile(file), old);
        EXPECT_EQ(modeOf(file) & 07777, c.oldMode);
      }
      if (c.kind == Kind::Link) {
        EXPECT_TRUE(QFileInfo(target).isSymLink());
      }
      if (c.kind == Kind::Device) {
        EXPECT_TRUE(S_ISCHR(modeOf(target)));
      }
      if (c.kind == Kind::Pipe) {
        EXPECT_TRUE(S_ISFIFO(modeOf(target)));
        EXPECT_EQ(received, c.error == 0 ? fresh : QByteArray());
      }
      if (c.kind == Kind::UnderFile) {
        EXPECT_EQ(support::ReadFile(dir.filePath("blocker")), "x");
      }

      // Nothing but the target (and what stood there) is left: no temporary file, no directory made in vain.
      QStringList want = before;
      if (c.error == 0 && c.kind == Kind::Missing) want = {"t.ini"};
      if (c.error == 0 && c.kind == Kind::MissingDir) {
        want = {"sub"};
        EXPECT_EQ(entries(dir.filePath("sub/dir")), QStringList{"t.ini"});
      }
      EXPECT_EQ(entries(dir.path()), want);
    }
  }
}

TEST(AtomicFile, AnUnnamedTemporaryFileIsNeverSeenAndACancelledWriteLeavesNothing) {
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named temporary file" : "unnamed temporary file");
    QTemporaryDir dir;
    const QString target = dir.filePath("t.ini");
    ASSERT_TRUE(support::WriteFile(target, "old"));
    {
      atomicfile::Writer w(atomicfile::PathOf(target), {.namedTemporary = named});
      ASSERT_TRUE(w.open().ok());
      ASSERT_TRUE(w.write("new", 3));
      EXPECT_EQ(entries(dir.path()).size(), named ? 2 : 1);
      // Destroyed without commit.
    }
    EXPECT_EQ(entries(dir.path()), QStringList{"t.ini"});
    EXPECT_EQ(support::ReadFile(target), "old");

    atomicfile::Writer w(atomicfile::PathOf(target), {.namedTemporary = named});
    EXPECT_FALSE(w.write("x", 1));  // not open
    EXPECT_FALSE(w.commit().ok());
    EXPECT_EQ(support::ReadFile(target), "old");
  }
}

TEST(AtomicFile, ANextWriteRemovesLeftoversOfItsOwnNameOnly) {
  QTemporaryDir dir;
  const QString target = dir.filePath("t.ini");
  ASSERT_TRUE(support::WriteFile(target, "old"));
  const QStringList kept = {".other.ini.AbC123", ".t.ini.AbC12", ".t.ini.AbC1234", "t.ini.AbC123"};
  for (const QString& name : kept + QStringList{".t.ini.AbC123", ".t.ini.Zz9999"})
    ASSERT_TRUE(support::WriteFile(dir.filePath(name), "leftover"));
  // A writer that is still running holds the lock on its temporary file.
  const int running =
      open(QFile::encodeName(dir.filePath(".t.ini.Zz9999")).constData(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(running, 0);
  ASSERT_EQ(flock(running, LOCK_EX), 0);

  ASSERT_TRUE(atomicfile::Replace(target, "new").ok());
  QStringList want = kept + QStringList{".t.ini.Zz9999", "t.ini"};
  want.sort();
  EXPECT_EQ(entries(dir.path()), want);

  close(running);
  ASSERT_TRUE(atomicfile::Replace(target, "newer").ok());
  want.removeOne(".t.ini.Zz9999");
  EXPECT_EQ(entries(dir.path()), want);
  EXPECT_EQ(support::ReadFile(target), "newer");
}

// A 64 KiB file system that the test mounts, filled to the last page.
class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    TOCSIN_REQUIRE(geteuid() == 0, "root, to mount a small tmpfs");
    mountPoint_ = dir_.filePath("fs");
    ASSERT_TRUE(QDir().mkpath(mountPoint_));
    ASSERT_EQ(mount("tmpfs", QFile::encodeName(mountPoint_).constData(), "tmpfs", 0, "size=64k,mode=0755"), 0)
        << strerror(errno);
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) umount2(QFile::encodeName(mountPoint_).constData(), MNT_DETACH);
  }
  // Fills the file system with 4 KiB files, then frees `pages` of them.
  void fill(int pages) {
    const QByteArray page(4096, 'f');
    QStringList fillers;
    for (int i = 0;; ++i) {
      const QString name = mountPoint_ + QString("/filler%1").arg(i);
      QFile f(name);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      const bool ok = f.write(page) == page.size() && f.flush();
      f.close();
      if (!ok) {
        QFile::remove(name);
        break;
      }
      fillers << name;
      ASSERT_LT(i, 100) << "the file system does not fill";
    }
    for (int i = 0; i < pages && !fillers.isEmpty(); ++i) QFile::remove(fillers.takeLast());
  }
  void expectOnlyFillersAnd(const QString& name) {
    for (const QString& e : entries(mountPoint_))
      EXPECT_TRUE(e == name || e.startsWith("filler")) << "left behind: " << e.toStdString();
  }
  QTemporaryDir dir_;
  QString mountPoint_;
  bool mounted_ = false;
};

TEST_F(FullDisk, RefusedWriteKeepsTheOldFileAndSaysWhy) {
  const QString file = mountPoint_ + "/tocsin.ini";
  const QByteArray old = "[Tocsin]\nServer Address=192.0.2.10\nServer Name=Main\n";
  ASSERT_TRUE(support::WriteFile(file, old));
  fill(0);
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named temporary file" : "unnamed temporary file");
    const atomicfile::Result r = atomicfile::Replace(file, old + "Note=x\n", {.namedTemporary = named});
    EXPECT_EQ(r.error, ENOSPC);
    EXPECT_EQ(r.message, "No space left on device");
    EXPECT_EQ(support::ReadFile(file), old);
    EXPECT_EQ(atomicfile::Replace(mountPoint_ + "/new.ini", "v", {.namedTemporary = named}).error, ENOSPC);
    EXPECT_FALSE(QFile::exists(mountPoint_ + "/new.ini"));
    expectOnlyFillersAnd("tocsin.ini");
  }
}

TEST_F(FullDisk, WriteThatFitsSucceedsAndOneThatDoesNotIsRefused) {
  // One free page: a file that stays within it can be replaced, one that outgrows it cannot.
  const QString file = mountPoint_ + "/tocsin.ini";
  ASSERT_TRUE(support::WriteFile(file, "[Tocsin]\nServer Address=1\n"));
  fill(1);
  const QByteArray fits = "[Tocsin]\nServer Address=192.0.2.10\n";
  ASSERT_TRUE(atomicfile::Replace(file, fits).ok());
  EXPECT_EQ(support::ReadFile(file), fits);
  // Written through the writer in pieces, as the installer and the tool write.
  atomicfile::Writer w(atomicfile::PathOf(file));
  ASSERT_TRUE(w.open().ok());
  const QByteArray piece(1000, 'n');
  for (int i = 0; i < 5; ++i) w.write(piece.data(), piece.size());
  EXPECT_EQ(w.commit().error, ENOSPC);
  EXPECT_EQ(support::ReadFile(file), fits);
  expectOnlyFillersAnd("tocsin.ini");
}

// Spawns the writer and returns its process id once it runs, or -1.
pid_t startWriter(const QString& target, bool named) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  const QByteArray path = QFile::encodeName(target);
  char* argv[] = {const_cast<char*>(ATOMICFILE_WRITER), const_cast<char*>(path.constData()),
                  const_cast<char*>(named ? "1" : "0"), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, ATOMICFILE_WRITER, &actions, nullptr, argv, environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  char started = 0;
  if (pid > 0 && read(out[0], &started, 1) != 1) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  close(out[0]);
  return pid;
}

// Kills a writer at random points of its loop. After every kill the target is one whole version. A
// temporary file may be left only by a kill between naming it and the rename: then it is one whole version
// as well (with the unnamed file, which is named only when complete), and the next write removes it.
void killWriters(bool named, int kills) {
  QTemporaryDir dir;
  const QString target = dir.filePath("t.ini");
  ASSERT_TRUE(atomicfile::Replace(target, atomicfile_test::Version(0)).ok());
  std::mt19937 rng(20240611u + unsigned(named));
  std::uniform_int_distribution<int> delayUs(0, 6000);
  int replaced = 0, leftovers = 0;
  for (int i = 0; i < kills; ++i) {
    const pid_t pid = startWriter(target, named);
    ASSERT_GT(pid, 0) << "cannot start " ATOMICFILE_WRITER;
    usleep(useconds_t(delayUs(rng)));  // the kill's point in the loop, not a wait for a condition
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;

    const int k = atomicfile_test::VersionOf(support::ReadFile(target).toStdString());
    ASSERT_GE(k, 0) << "kill " << i << ": the target is torn";
    if (k > 0) ++replaced;
    QStringList left = entries(dir.path());
    left.removeOne("t.ini");
    ASSERT_LE(left.size(), 1) << "kill " << i << ": " << left.join(' ').toStdString();
    if (!left.isEmpty()) {
      ++leftovers;
      ASSERT_TRUE(left.first().startsWith(".t.ini.") && left.first().size() == 13)
          << left.first().toStdString();
      if (!named) {
        EXPECT_GE(atomicfile_test::VersionOf(support::ReadFile(dir.filePath(left.first())).toStdString()), 0)
            << "kill " << i << ": an incomplete temporary file was named";
      }
    }
    ASSERT_TRUE(atomicfile::Replace(target, atomicfile_test::Version(0)).ok());
    ASSERT_EQ(entries(dir.path()), QStringList{"t.ini"})
        << "kill " << i << ": the next write left a leftover";
  }
  // The kills must reach past the first write, or the test shows nothing.
  EXPECT_GT(replaced, 0);
  std::printf("%d kills: %d after at least one replacement, %d left a temporary file\n", kills, replaced,
              leftovers);
}

TEST(AtomicFileKilled, TargetOldOrNewAndNoTemporaryFileLeft) {
  killWriters(false, 300);
}

TEST(AtomicFileKilled, NamedTemporaryFilesAreRemovedByTheNextWrite) {
  killWriters(true, 100);
}

}  // namespace
