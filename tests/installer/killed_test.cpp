// The install run and the uninstall killed at random points (SIGKILL), each through a small child program
// that runs the real code: after every kill, the removal order lets a second run, or the next install's
// uninstall, finish the job, and the home directory is as it was before the install.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>

#include "desktopentry.h"
#include "desktopmenu.h"
#include "installrecord.h"
#include "setup_fixture.h"
#include "support.h"

namespace {

const QString kGroup = QStringLiteral("Tocsin");

// Every file and directory under dir with its contents' hash (directories: empty).
std::map<QString, QByteArray> tree(const QString& dir) {
  std::map<QString, QByteArray> out;
  QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString p = it.next();
    out[QDir(dir).relativeFilePath(p)] =
        QFileInfo(p).isDir() ? QByteArray()
                             : QCryptographicHash::hash(support::ReadFile(p), QCryptographicHash::Sha256);
  }
  return out;
}

QString differences(const std::map<QString, QByteArray>& was, const std::map<QString, QByteArray>& is) {
  QStringList d;
  for (const auto& [p, h] : is)
    if (!was.count(p) || was.at(p) != h) d << "+" + p;
  for (const auto& [p, h] : was)
    if (!is.count(p)) d << "-" + p;
  return d.join(' ');
}

// A child program's serving loop (fork_server.h), started with the current environment.
class Server {
 public:
  explicit Server(const char* program) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
      execl(program, program, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    in_ = in[1];
    out_ = fdopen(out[0], "r");
  }
  ~Server() {
    close(in_);
    if (out_) fclose(out_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  // Starts a job; its process id once it runs, or -1.
  pid_t begin(const QStringList& args) {
    const QByteArray line = QFile::encodeName(args.join('\t')) + "\n";
    if (write(in_, line.constData(), size_t(line.size())) != line.size()) return -1;
    const QByteArray r = next();
    return r.startsWith('r') ? pid_t(r.mid(1).toInt()) : -1;
  }
  // The job's exit status, or minus the signal that ended it.
  int end() {
    const QByteArray e = next();
    return e.startsWith('e') ? e.mid(1).trimmed().toInt() : 1000;
  }
  int run(const QStringList& args) { return begin(args) > 0 ? end() : 1000; }

 private:
  QByteArray next() {
    char line[256];
    return out_ && std::fgets(line, sizeof line, out_) ? QByteArray(line) : QByteArray();
  }
  pid_t pid_ = -1;
  int in_ = -1;
  FILE* out_ = nullptr;
};

class Killed : public ::testing::Test {
 protected:
  support::TempHome home;
  setuptest::TMedia media;
  QTemporaryDir saved;
  std::mt19937 rng{20261225u};
  QString target() const { return home.data() + "/tocsin"; }
  QString program() const { return target() + "/Tocsin.exe"; }

  std::unique_ptr<Server> installer, uninstaller;
  void SetUp() override {
    installer = std::make_unique<Server>(INSTALL_RUN_CHILD);
    uninstaller = std::make_unique<Server>(UNINSTALL_CHILD);
  }
  QStringList installArgs() const { return {media.dir.path(), target(), kGroup}; }
  int install() { return installer->run(installArgs()); }
  int uninstall(const QString& program) { return uninstaller->run({program}); }

  // Keeps the home as it is now, and puts it back.
  void save() { ASSERT_EQ(QProcess::execute("cp", {"-a", home.path() + "/.", saved.path()}), 0); }
  void restore() {
    ASSERT_TRUE(QDir(home.path()).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(home.path()));
    ASSERT_EQ(QProcess::execute("cp", {"-a", saved.path() + "/.", home.path()}), 0);
  }

  // The fewest microseconds that a job took once it ran, of five runs (between them, reset()): the kills fall
  // within it, so that few jobs end before their kill.
  qint64 duration(Server& server, const QStringList& args, const std::function<void()>& reset) {
    std::vector<qint64> us;
    for (int i = 0; i < 5; ++i) {
      EXPECT_GT(server.begin(args), 0);
      QElapsedTimer t;
      t.start();
      EXPECT_EQ(server.end(), 0);
      us.push_back(t.nsecsElapsed() / 1000);
      reset();
    }
    return *std::min_element(us.begin(), us.end());
  }

  // Whether the home is as fresh, but for empty levels of the state directory (Dir() and those above it):
  // a kill in the instant between making them and noting them, or between removing the note and them, leaves
  // them behind. Those are removed and counted.
  bool settledAsFresh(const std::map<QString, QByteArray>& fresh, std::map<std::string, int>& counts) {
    auto now = tree(home.path());
    if (now == fresh) return true;
    QStringList extra;
    for (const auto& [p, h] : now)
      if (!fresh.count(p)) extra << home.path() + "/" + p;
    const QString dir = installrecord::Dir();
    for (const QString& e : extra)
      if (!(e == dir || dir.startsWith(e + "/")) ||
          (!QDir(e).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System) &&
           e == dir))
        return false;
    std::sort(extra.begin(), extra.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& e : extra)
      if (!QDir().rmdir(e)) return false;
    ++counts["empty state directory levels left (a kill between making and noting them, or removing them)"];
    return tree(home.path()) == fresh;
  }

  // Runs a job and kills it after a random delay up to maxUs; false when it ended by itself.
  bool killSomewhere(Server& server, const QStringList& args, qint64 maxUs) {
    const pid_t pid = server.begin(args);
    EXPECT_GT(pid, 0);
    usleep(useconds_t(std::uniform_int_distribution<qint64>(0, maxUs)(rng)));  // the kill's point
    kill(pid, SIGKILL);
    return server.end() == -SIGKILL;
  }
};

TEST_F(Killed, AnInstallRunKilledAnywhereIsClearedByItsUninstallOrTheNextInstallsUninstall) {
  const auto fresh = tree(home.path());
  save();
  const qint64 runUs = duration(*installer, installArgs(), [&] { restore(); });
  std::map<std::string, int> counts;
  constexpr int kKills = 200;
  for (int i = 0; i < kKills; ++i) {
    SCOPED_TRACE("kill " + std::to_string(i));
    const bool killed = killSomewhere(*installer, installArgs(), runUs);
    const auto found = installrecord::FindByProgram(program());
    const bool inPlace =
        found && std::any_of(found->second.files.begin(), found->second.files.end(),
                             [&](const auto& f) { return f.path == program() && !f.pending(); });
    if (!killed) {
      ++counts["ran to the end"];
      ASSERT_EQ(uninstall(program()), 0);
    } else if (inPlace) {
      // The program is in place: the menu's item (or the program's --uninstall) clears the run.
      ++counts[QFileInfo::exists(desktopmenu::ItemFile(kGroup, "Uninstall Tocsin"))
                   ? "killed after the items"
                   : "killed with the program in place"];
      ASSERT_EQ(uninstall(program()), 0);
    } else {
      // Killed before the program was in place: the next install takes the record over.
      ++counts[found ? "killed before the program was in place" : "killed before the first record"];
      ASSERT_EQ(install(), 0);
      ASSERT_EQ(uninstall(program()), 0);
    }
    ASSERT_TRUE(settledAsFresh(fresh, counts)) << differences(fresh, tree(home.path())).toStdString();
  }
  EXPECT_GT(counts["killed with the program in place"] + counts["killed after the items"], 0);
  EXPECT_GT(counts["killed before the program was in place"], 0);
  std::printf("%d install runs killed within %lld us:", kKills, runUs);
  for (const auto& [what, n] : counts) std::printf(" %s %d;", what.c_str(), n);
  std::printf("\n");
}

TEST_F(Killed, AnUninstallKilledAnywhereIsFinishedByRunningItAgain) {
  const auto fresh = tree(home.path());
  ASSERT_EQ(install(), 0);
  save();
  const qint64 runUs = duration(*uninstaller, {program()}, [&] { restore(); });
  const QString item = desktopmenu::ItemFile(kGroup, "Uninstall Tocsin");
  std::map<std::string, int> counts;
  constexpr int kKills = 200;
  for (int i = 0; i < kKills; ++i) {
    SCOPED_TRACE("kill " + std::to_string(i));
    restore();
    const bool killed = killSomewhere(*uninstaller, {program()}, runUs);
    if (!killed) {
      ++counts["ran to the end"];
    } else if (QFileInfo::exists(item)) {
      // The menu's "Uninstall Tocsin" still runs: its command line's program is there.
      ++counts["item left: run again from the menu"];
      const auto exec = desktopentry::Value(item, "Exec");
      ASSERT_TRUE(exec.has_value());
      ASSERT_TRUE(exec->endsWith(" --uninstall")) << exec->toStdString();
      QString itemProgram = exec->chopped(12);
      if (itemProgram.startsWith('"')) itemProgram = itemProgram.mid(1).chopped(1);
      ASSERT_TRUE(QFileInfo(itemProgram).isExecutable()) << itemProgram.toStdString();
      ASSERT_EQ(uninstall(itemProgram), 0);
    } else if (QFileInfo::exists(program())) {
      ++counts["item gone, program left: run the program's --uninstall"];
      ASSERT_EQ(uninstall(program()), 0);
    } else {
      // Only the record and the empty directories remain: the next install into the target takes them over.
      ++counts["program gone: the next install's uninstall"];
      ASSERT_EQ(install(), 0);
      ASSERT_EQ(uninstall(program()), 0);
    }
    ASSERT_TRUE(settledAsFresh(fresh, counts)) << differences(fresh, tree(home.path())).toStdString();
    ASSERT_EQ(uninstall(program()), 3);  // nothing left to uninstall
  }
  EXPECT_GT(counts["item left: run again from the menu"], 0);
  std::printf("%d uninstalls killed within %lld us:", kKills, runUs);
  for (const auto& [what, n] : counts) std::printf(" %s %d;", what.c_str(), n);
  std::printf("\n");
}

}  // namespace
