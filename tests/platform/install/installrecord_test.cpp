// The install record and the uninstall that removes exactly what it lists.
#include "installrecord.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include "support.h"

inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace {

using installrecord::Record;

// Every file and directory under dir, relative to it.
QStringList tree(const QString& dir) {
  QStringList out;
  QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) out << QDir(dir).relativeFilePath(it.next());
  out.sort();
  return out;
}

class InstallRecord : public ::testing::Test {
 protected:
  support::TempHome home;
  QString data() const { return home.data(); }

  // An install into target as the run records it: the directories it makes, three files, one icon and two
  // menu files that every install shares.
  Record install(const QString& target) {
    Record r;
    r.target = target;
    r.program = target + "/Tocsin.exe";
    r.directories = installrecord::MissingDirectories(target);
    for (const QString& d : installrecord::MissingDirectories(data() + "/icons/hicolor/16x16/apps"))
      r.directories << d;
    EXPECT_TRUE(QDir().mkpath(target));
    EXPECT_TRUE(QDir().mkpath(data() + "/icons/hicolor/16x16/apps"));
    for (const char* name : {"Tocsin.exe", "File_id.diz", "Tocsin.hlp"}) {
      EXPECT_TRUE(support::WriteFile(target + "/" + name, QByteArray("contents of ") + name));
      r.files.push_back(*installrecord::Describe(target + "/" + name));
    }
    const QString icon = data() + "/icons/hicolor/16x16/apps/app.png";
    EXPECT_TRUE(support::WriteFile(icon, "icon"));
    r.icons.push_back(*installrecord::Describe(icon));
    for (const QString& m :
         {data() + "/applications/tocsin-G-Tocsin.desktop", home.config() + "/menus/g.menu"}) {
      EXPECT_TRUE(QDir().mkpath(QFileInfo(m).path()));
      EXPECT_TRUE(support::WriteFile(m, "[Desktop Entry]\n"));
      r.menu << m;
    }
    EXPECT_TRUE(installrecord::Write(r).ok());
    return r;
  }
};

TEST_F(InstallRecord, RoundTripsAnyPathOneRecordPerTarget) {
  Record r;
  r.target = data() + "/odd \"dir\"\nwith newline, \\ and ünïcode";
  r.program = r.target + "/Tocsin.exe";
  r.files = {{r.program, 12, "ab12"}};
  r.icons = {{"/i/x.png", 3, "ff"}};
  r.menu = {"/m/a.menu"};
  r.directories = {"/d1", "/d1/d2"};
  ASSERT_TRUE(installrecord::Write(r).ok());
  const auto back = installrecord::Read(installrecord::PathFor(r.target));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->target, r.target);
  EXPECT_EQ(back->program, r.program);
  ASSERT_EQ(back->files.size(), 1u);
  EXPECT_EQ(back->files[0].path, r.program);
  EXPECT_EQ(back->files[0].size, 12);
  EXPECT_EQ(back->files[0].sha256, "ab12");
  EXPECT_EQ(back->menu, r.menu);
  EXPECT_EQ(back->directories, r.directories);
  EXPECT_EQ(installrecord::PathFor("/a/b/"), installrecord::PathFor("/a/b"));
  EXPECT_NE(installrecord::PathFor("/a/b"), installrecord::PathFor("/a/c"));
  EXPECT_TRUE(installrecord::PathFor("/a/b").startsWith(home.state() + "/tocsin/install-"));
  // SHA-256 of "abc", from the standard's own example.
  ASSERT_TRUE(support::WriteFile(data() + "/abc", "abc"));
  EXPECT_EQ(installrecord::Describe(data() + "/abc")->sha256,
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST_F(InstallRecord, UninstallRemovesExactlyWhatTheRecordLists) {
  const QStringList before = tree(home.path());
  const Record r = install(data() + "/a/tocsin");
  ASSERT_TRUE(support::WriteFile(home.config() + "/tocsin.ini", "[Tocsin]\n"));  // the monitor's settings
  const auto [path, found] = *installrecord::FindByProgram(r.program);
  const auto out = installrecord::Uninstall(path, found);
  EXPECT_TRUE(out.changed.isEmpty());
  EXPECT_TRUE(out.shared.isEmpty());
  EXPECT_TRUE(out.failed.isEmpty());
  EXPECT_TRUE(out.notEmpty.isEmpty());
  EXPECT_FALSE(QFile::exists(path));
  // What stays: the home as it was, the settings, and the menu directories, which this record did not make.
  QStringList expected =
      before + QStringList{".config/menus", ".config/tocsin.ini", ".local/share/applications", ".local/state",
                           ".local/state/tocsin"};
  expected.sort();
  EXPECT_EQ(tree(home.path()), expected);
  EXPECT_EQ(out.removed.size(), 3 + 1 + 2 + 6 + 1) << out.removed.join('\n').toStdString();
}

TEST_F(InstallRecord, AChangedFileAndAStrangerInTheTargetStay) {
  const Record r = install(data() + "/tocsin");
  ASSERT_TRUE(support::WriteFile(r.target + "/Tocsin.hlp", "edited by the user"));
  ASSERT_TRUE(support::WriteFile(r.target + "/notes.txt", "the user's own file"));
  const auto [path, found] = *installrecord::FindByProgram(r.program);
  const auto out = installrecord::Uninstall(path, found);
  EXPECT_EQ(out.changed, QStringList({r.target + "/Tocsin.hlp"}));
  EXPECT_EQ(out.notEmpty, QStringList({r.target}));
  EXPECT_EQ(tree(r.target), QStringList({"Tocsin.hlp", "notes.txt"}));
  EXPECT_EQ(support::ReadFile(r.target + "/Tocsin.hlp"), "edited by the user");
  // Same size, other contents: changed too.
  const Record s = install(data() + "/second");
  ASSERT_TRUE(support::WriteFile(s.target + "/File_id.diz", "CONTENTS OF File_id.diz"));
  const auto out2 = installrecord::Uninstall(installrecord::PathFor(s.target), s);
  EXPECT_EQ(out2.changed, QStringList({s.target + "/File_id.diz"}));
}

TEST_F(InstallRecord, FilesThatAnotherTargetListsStayUntilItsUninstall) {
  const Record a = install(data() + "/a");
  const Record b = install(data() + "/b");  // the same icon and menu files
  const auto outA = installrecord::Uninstall(installrecord::PathFor(a.target), a);
  QStringList shared = {b.icons[0].path};
  shared << b.menu;
  EXPECT_EQ(outA.shared, shared);
  EXPECT_FALSE(QFileInfo::exists(a.target));
  for (const auto& f : b.files) EXPECT_TRUE(QFile::exists(f.path)) << f.path.toStdString();
  for (const QString& p : shared) EXPECT_TRUE(QFile::exists(p)) << p.toStdString();
  // b took over the icon directories that a made, as its record now says.
  const auto outB = installrecord::Uninstall(installrecord::PathFor(b.target),
                                             *installrecord::Read(installrecord::PathFor(b.target)));
  EXPECT_TRUE(outB.shared.isEmpty());
  for (const QString& p : shared) EXPECT_FALSE(QFile::exists(p)) << p.toStdString();
  EXPECT_FALSE(QFileInfo::exists(data() + "/icons"));
}

// Two installs into one group share its item file, which the later one rewrote to run its own program: the
// later one's uninstall takes the item along (the earlier install's item was gone since), the earlier one's
// keeps it.
TEST_F(InstallRecord, ASharedItemGoesWithTheInstallWhoseProgramItRuns) {
  const Record a = install(data() + "/a");
  const Record b = install(data() + "/b");
  const QString item = b.menu[0];
  ASSERT_TRUE(support::WriteFile(
      item, "[Desktop Entry]\nType=Application\nName=Tocsin\nExec=\"" + b.program.toUtf8() + "\"\n"));
  const auto outA = installrecord::Uninstall(installrecord::PathFor(a.target), a);
  EXPECT_TRUE(outA.shared.contains(item));
  EXPECT_TRUE(QFile::exists(item));
  const Record a2 = install(data() + "/a");
  ASSERT_TRUE(support::WriteFile(
      item, "[Desktop Entry]\nType=Application\nName=Tocsin\nExec=\"" + b.program.toUtf8() + "\"\n"));
  const auto outB = installrecord::Uninstall(installrecord::PathFor(b.target), b);
  EXPECT_TRUE(outB.removed.contains(item));
  EXPECT_FALSE(QFile::exists(item));
  EXPECT_TRUE(outB.shared.contains(b.menu[1]));  // the group's menu file stays for a2
  EXPECT_TRUE(QFile::exists(a2.program));
}

// A second install into the same target replaces its record and keeps the directories the first one made.
TEST_F(InstallRecord, ASecondInstallIntoTheTargetKeepsItsDirectories) {
  const Record first = install(data() + "/x/tocsin");
  Record second = install(data() + "/x/tocsin");
  EXPECT_TRUE(second.directories.isEmpty() || !second.directories.contains(data() + "/x"));
  const auto stored = installrecord::Read(installrecord::PathFor(second.target));
  ASSERT_TRUE(stored.has_value());
  QStringList stored_dirs = stored->directories, first_dirs = first.directories;
  stored_dirs.sort();
  first_dirs.sort();
  EXPECT_EQ(stored_dirs, first_dirs);
  EXPECT_EQ(installrecord::ReadAll().size(), 1u);
  installrecord::Uninstall(installrecord::PathFor(second.target), *stored);
  EXPECT_FALSE(QFileInfo::exists(data() + "/x"));
}

TEST_F(InstallRecord, TheStartAtLoginEntryGoesWhenItRunsThisProgram) {
  const Record r = install(data() + "/my \"tocsin\" 100%");
  const Record other = install(data() + "/other");
  const QString autostart = home.config() + "/autostart/";
  ASSERT_TRUE(QDir().mkpath(autostart));
  QString quoted = r.program;
  quoted.replace("\"", "\\\\\"").replace("%", "%%");  // the Exec quoting, then the string escape
  const struct {
    const char* name;
    QString exec;
    bool removed;
  } cases[] = {
      {"quoted.desktop", "\"" + quoted + "\"", true},
      {"with-args.desktop", "\"" + quoted + "\" --minimized", true},
      {"other.desktop", other.program, false},
      {"prefix.desktop", "\"" + quoted + "x\"", false},
  };
  for (const auto& c : cases)
    ASSERT_TRUE(
        support::WriteFile(autostart + c.name,
                           "[Desktop Entry]\nType=Application\nName=Tocsin\nExec=" + c.exec.toUtf8() + "\n"));
  const auto out = installrecord::Uninstall(installrecord::PathFor(r.target), r);
  for (const auto& c : cases) EXPECT_EQ(!QFile::exists(autostart + c.name), c.removed) << c.name;
  EXPECT_TRUE(out.removed.contains(autostart + "quoted.desktop"));
}

TEST_F(InstallRecord, ARunningCopyOfTheProgramIsFound) {
  const Record r = install(data() + "/tocsin");
  const QString sleep = support::FindProgram("sleep");
  TOCSIN_REQUIRE(!sleep.isEmpty(), "sleep");
  QFile::remove(r.program);
  ASSERT_TRUE(QFile::copy(sleep, r.program));
  EXPECT_TRUE(installrecord::RunningInstances(r.program).empty());
  QProcess p;
  p.start(r.program, {"60"});
  ASSERT_TRUE(p.waitForStarted());
  TOCSIN_WAIT_UNTIL(installrecord::RunningInstances(r.program) == std::vector<qint64>{p.processId()});
  EXPECT_TRUE(installrecord::RunningInstances(data() + "/other/Tocsin.exe").empty());
  p.kill();
  p.waitForFinished();
}

}  // namespace
