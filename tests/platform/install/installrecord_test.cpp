// The install record and the uninstall that removes only what an install writes.
#include "installrecord.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>

#include "desktopmenu.h"
#include "support.h"

// GoogleTest looks this up by argument type, and QString lives in the global namespace, so it must
// stay outside the anonymous namespace below. With it, a failed comparison prints the text in
// quotes.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace {

using installrecord::Record;

// The icon an install writes is this ID plus .png, so the tests build both the genuine icon and
// its look-alikes from it.
const QString kAppId = QStringLiteral(TOCSIN_APP_ID);

// Every file and directory under dir, relative to it.
QStringList tree(const QString& dir) {
  QStringList out;
  // Hidden brings in dot directories such as .config, and System brings in dangling links, so a
  // leftover of either kind shows up when two trees are compared.
  QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) out << QDir(dir).relativeFilePath(it.next());
  // QDirIterator promises no order, and callers compare whole lists.
  out.sort();
  return out;
}

// Lower-case hex, the form in which the record holds a checksum.
QString sha(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// An install into target as the run records it: the directories it makes, three files, one icon, and the
// group's two files and two items as the program-group server names them.
Record Install(const support::TempHome& home, const QString& target, const QString& group = "G") {
  Record r;
  r.target = target;
  r.program = target + "/Tocsin.exe";
  // Has to be asked before any mkpath below, as afterwards nothing would be missing. For a target
  // a/tocsin in a home without a, it lists both a and a/tocsin.
  r.directories = installrecord::MissingDirectories(target);
  const QString iconDir = home.data() + "/icons/hicolor/16x16/apps";
  // None of these directories is made until the loop is over, so two that lie under the same
  // missing parent both report it. The contains check keeps each path in the list once.
  for (const QString& dir :
       {iconDir, desktopmenu::ApplicationDir(), desktopmenu::DirectoryDir(), desktopmenu::MergedMenuDir()})
    for (const QString& d : installrecord::MissingDirectories(dir))
      if (!r.directories.contains(d)) r.directories << d;
  EXPECT_TRUE(QDir().mkpath(target));
  for (const QString& name : installrecord::kTargetNames) {
    // Tests rely on this exact text: a file planted elsewhere with "contents of Tocsin.hlp" has
    // the size and checksum that the record lists for the help file.
    EXPECT_TRUE(support::WriteFile(target + "/" + name, "contents of " + name.toUtf8()));
    // Describes the file as it lies on disk, so it has to follow the write. The result is
    // dereferenced unchecked, so the file must exist.
    r.files.push_back(*installrecord::Describe(target + "/" + name));
  }
  EXPECT_TRUE(QDir().mkpath(iconDir));
  const QString icon = iconDir + "/" + kAppId + ".png";
  EXPECT_TRUE(support::WriteFile(icon, "icon"));
  r.icons.push_back(*installrecord::Describe(icon));
  // Tests pick these by index: 0 is the group's directory file, 1 its menu file, 2 the Tocsin item
  // and 3 the uninstall item.
  r.menu =
      QStringList{desktopmenu::GroupDirectoryFile(group), desktopmenu::GroupMenuFile(group),
                  desktopmenu::ItemFile(group, "Tocsin"), desktopmenu::ItemFile(group, "Uninstall Tocsin")};
  for (const QString& m : r.menu) {
    EXPECT_TRUE(QDir().mkpath(QFileInfo(m).path()));
    EXPECT_TRUE(support::WriteFile(m, "[Desktop Entry]\n"));
  }
  EXPECT_TRUE(installrecord::Write(r).ok());
  // This is the run's own view. After a second install into the same target the stored record
  // lists more than this one, so a test that needs the merged lists reads the record back.
  return r;
}

// Each test starts with a fresh home, while the installs within one test share it. That is how two
// targets come to list the same icon and, within one group, the same menu files.
class InstallRecord : public ::testing::Test {
 protected:
  support::TempHome home;
  QString data() const { return home.data(); }
  Record install(const QString& target, const QString& group = "G") { return Install(home, target, group); }
};

TEST_F(InstallRecord, RoundTripsAnyPathOneRecordPerTarget) {
  Record r;
  // A quote, a newline, a backslash and non-ASCII letters each need care in JSON, so a path that
  // was escaped wrongly would come back different.
  r.target = data() + "/odd \"dir\"\nwith newline, \\ and ünïcode";
  r.program = r.target + "/Tocsin.exe";
  const QString hash = sha("abc");
  // None of these files exists: the record keeps the size and checksum it is given and does not
  // look at the disk. The second entry is pending, with neither.
  r.files = {{r.program, 12, hash.toLatin1()}, installrecord::Pending(r.target + "/Tocsin.hlp")};
  r.icons = {{"/i/x.png", 3, hash.toLatin1()}};
  r.menu = {"/m/a.menu"};
  r.directories = {"/d1", "/d1/d2"};
  ASSERT_TRUE(installrecord::Write(r).ok());
  const auto back = installrecord::Read(installrecord::PathFor(r.target));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->target, r.target);
  EXPECT_EQ(back->program, r.program);
  ASSERT_EQ(back->files.size(), 2u);
  EXPECT_TRUE(back->files[1].pending());
  EXPECT_EQ(back->files[0].path, r.program);
  EXPECT_EQ(back->files[0].size, 12);
  EXPECT_EQ(back->files[0].sha256, hash.toLatin1());
  EXPECT_EQ(back->menu, r.menu);
  EXPECT_EQ(back->directories, r.directories);
  // A pending entry survives the round trip as pending.
  const auto pending = installrecord::FromJson(installrecord::ToJson(r));
  ASSERT_TRUE(pending && pending->files.size() == 2);
  EXPECT_TRUE(pending->files[1].pending());
  // A trailing slash must not matter, or two installs into one directory would leave two records,
  // each knowing half.
  EXPECT_EQ(installrecord::PathFor("/a/b/"), installrecord::PathFor("/a/b"));
  EXPECT_NE(installrecord::PathFor("/a/b"), installrecord::PathFor("/a/c"));
  EXPECT_TRUE(installrecord::PathFor("/a/b").startsWith(home.state() + "/tocsin/install-"));
  // SHA-256 of "abc", from the standard's own example.
  ASSERT_TRUE(support::WriteFile(data() + "/abc", "abc"));
  EXPECT_EQ(installrecord::Describe(data() + "/abc")->sha256,
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// FromJson accepts or rejects a record as a whole: one bad entry makes the entire text unreadable,
// so no partly understood record reaches Uninstall.
TEST(InstallRecordReader, RejectsValuesOutOfTheirRange) {
  const QByteArray hash = sha("abc").toLatin1();
  // Wraps one file entry in a record that is otherwise valid, so a rejection can only come from
  // that entry. It also shows that icons, menu and directories may be absent.
  auto withFile = [&](const QByteArray& file) {
    return "{\"target\": \"/t\", \"program\": \"/t/Tocsin.exe\", \"files\": [" + file + "]}";
  };
  // The upper bound for a size is 2^53 = 9007199254740992. Beyond it a double cannot hold every
  // whole number: 9007199254740993 would round to 2^53 itself, so the case just above uses
  // 9007199254740994. An entry with neither size nor checksum is pending and reads, but a size
  // without a checksum is rejected.
  const struct {
    const char* name;
    QByteArray json;
    bool reads;
  } cases[] = {
      {"a whole size", withFile("{\"path\": \"/t/a\", \"size\": 12, \"sha256\": \"" + hash + "\"}"), true},
      {"2^53", withFile("{\"path\": \"/t/a\", \"size\": 9007199254740992, \"sha256\": \"" + hash + "\"}"),
       true},
      {"pending", withFile("{\"path\": \"/t/a\"}"), true},
      {"1e300", withFile("{\"path\": \"/t/a\", \"size\": 1e300, \"sha256\": \"" + hash + "\"}"), false},
      {"above 2^53",
       withFile("{\"path\": \"/t/a\", \"size\": 9007199254740994, \"sha256\": \"" + hash + "\"}"), false},
      {"negative", withFile("{\"path\": \"/t/a\", \"size\": -1, \"sha256\": \"" + hash + "\"}"), false},
      {"fraction", withFile("{\"path\": \"/t/a\", \"size\": 1.5, \"sha256\": \"" + hash + "\"}"), false},
      {"size as text", withFile("{\"path\": \"/t/a\", \"size\": \"12\", \"sha256\": \"" + hash + "\"}"),
       false},
      {"size without checksum", withFile("{\"path\": \"/t/a\", \"size\": 12}"), false},
      {"short checksum", withFile("{\"path\": \"/t/a\", \"size\": 12, \"sha256\": \"ab12\"}"), false},
      {"no path", withFile("{\"size\": 12, \"sha256\": \"" + hash + "\"}"), false},
      {"a file that is a number", withFile("7"), false},
      {"files not a list", "{\"target\": \"/t\", \"program\": \"/t/Tocsin.exe\", \"files\": {}}", false},
      {"menu of numbers", "{\"target\": \"/t\", \"program\": \"/t/Tocsin.exe\", \"menu\": [1]}", false},
      {"target a number", "{\"target\": 1, \"program\": \"/t/Tocsin.exe\"}", false},
      {"no program", "{\"target\": \"/t\"}", false},
      {"not JSON", "target=/t", false},
  };
  for (const auto& c : cases) EXPECT_EQ(installrecord::FromJson(c.json).has_value(), c.reads) << c.name;
}

TEST_F(InstallRecord, UninstallRemovesExactlyWhatTheRecordLists) {
  // Taken before the install, so that the comparison at the end covers the whole home and catches
  // leftovers as well as losses.
  const QStringList before = tree(home.path());
  const Record r = install(data() + "/a/tocsin");
  ASSERT_TRUE(support::WriteFile(home.config() + "/tocsin.ini", "[Tocsin]\n"));  // the monitor's settings
  // FindByProgram returns the record's own path along with its contents, and Uninstall needs both:
  // the record file is itself one of the things to remove.
  const auto [path, found] = *installrecord::FindByProgram(r.program);
  const auto out = installrecord::Uninstall(path, found);
  EXPECT_TRUE(out.changed.isEmpty());
  EXPECT_TRUE(out.shared.isEmpty());
  EXPECT_TRUE(out.failed.isEmpty());
  EXPECT_TRUE(out.notEmpty.isEmpty());
  EXPECT_TRUE(out.notOurs.isEmpty()) << out.notOurs.join('\n').toStdString();
  EXPECT_FALSE(QFile::exists(path));
  // What stays: the home as it was and the settings; the state directory went with its last record.
  QStringList expected = before + QStringList{".config/tocsin.ini"};
  expected.sort();
  EXPECT_EQ(tree(home.path()), expected);
  // 3 files, 1 icon, 4 menu files; a, a/tocsin, icons, hicolor, 16x16, apps, 3 menu directories, menus; the
  // record.
  EXPECT_EQ(out.removed.size(), 3 + 1 + 4 + 10 + 1) << out.removed.join('\n').toStdString();
  // Run again, it removes nothing twice and finds no record.
  EXPECT_FALSE(installrecord::FindByProgram(r.program).has_value());
  // Works from the copy in memory, whose files are all gone by now: a missing file is not reported
  // as removed.
  EXPECT_TRUE(installrecord::Uninstall(path, found).removed.isEmpty());
}

TEST_F(InstallRecord, AChangedFileAndAStrangerInTheTargetStay) {
  const Record r = install(data() + "/tocsin");
  // Replaces 22 bytes with 18, so here the size alone gives the change away.
  ASSERT_TRUE(support::WriteFile(r.target + "/Tocsin.hlp", "edited by the user"));
  ASSERT_TRUE(support::WriteFile(r.target + "/notes.txt", "the user's own file"));
  const auto [path, found] = *installrecord::FindByProgram(r.program);
  const auto out = installrecord::Uninstall(path, found);
  EXPECT_EQ(out.changed, QStringList({r.target + "/Tocsin.hlp"}));
  // The target is listed as a directory the install made, but two files remain in it, so it stays
  // and is reported as not empty.
  EXPECT_EQ(out.notEmpty, QStringList({r.target}));
  EXPECT_EQ(tree(r.target), QStringList({"Tocsin.hlp", "notes.txt"}));
  EXPECT_EQ(support::ReadFile(r.target + "/Tocsin.hlp"), "edited by the user");
  // Same size, other contents: changed too.
  const Record s = install(data() + "/second");
  // Upper case keeps the length at 23 bytes, so only the checksum can tell the difference.
  ASSERT_TRUE(support::WriteFile(s.target + "/File_id.diz", "CONTENTS OF File_id.diz"));
  const auto out2 = installrecord::Uninstall(installrecord::PathFor(s.target), s);
  EXPECT_EQ(out2.changed, QStringList({s.target + "/File_id.diz"}));
}

// A run killed before it described a file leaves it listed without a checksum: removed where an install
// writes it, whatever it holds.
TEST_F(InstallRecord, APendingFileGoesUnderTheNameAndPlaceRules) {
  Record r = install(data() + "/tocsin");
  // Takes the place of the described entry for the help file. Without a checksum, the new contents
  // cannot count as changed.
  r.files[2] = installrecord::Pending(r.target + "/Tocsin.hlp");
  ASSERT_TRUE(support::WriteFile(r.target + "/Tocsin.hlp", "half written"));
  // Also pending, but outside the target. There is no checksum to disagree, so the place rule
  // alone keeps this file.
  r.files.push_back(installrecord::Pending(home.path() + "/.profile"));
  ASSERT_TRUE(support::WriteFile(home.path() + "/.profile", "the user's"));
  // Meets the record that install() stored for the same target. The pending entry has to win over
  // the described one there, as the old checksum does not match the half-written file.
  ASSERT_TRUE(installrecord::Write(r).ok());
  const auto [path, found] = *installrecord::FindByProgram(r.program);
  const auto out = installrecord::Uninstall(path, found);
  EXPECT_TRUE(out.removed.contains(r.target + "/Tocsin.hlp"));
  EXPECT_EQ(out.notOurs, QStringList({home.path() + "/.profile"}));
  EXPECT_EQ(support::ReadFile(home.path() + "/.profile"), "the user's");
  EXPECT_FALSE(QFileInfo::exists(r.target));
}

TEST_F(InstallRecord, FilesThatAnotherTargetListsStayUntilItsUninstall) {
  const Record a = install(data() + "/a");
  const Record b = install(data() + "/b");  // the same icon and menu files
  const auto outA = installrecord::Uninstall(installrecord::PathFor(a.target), a);
  // The whole list is compared, which also pins the order: icons come before menu files.
  QStringList shared = {b.icons[0].path};
  shared << b.menu[2] << b.menu[3] << b.menu[0] << b.menu[1];  // items first, the group's files last
  EXPECT_EQ(outA.shared, shared);
  EXPECT_FALSE(QFileInfo::exists(a.target));
  // The files in b's own target are not shared, and a's uninstall must leave them alone as well.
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
  const QString item = b.menu[2];
  // install() writes only the header line into an item, so the test supplies the Exec line that
  // says whose program it runs.
  ASSERT_TRUE(support::WriteFile(
      item, "[Desktop Entry]\nType=Application\nName=Tocsin\nExec=\"" + b.program.toUtf8() + "\"\n"));
  const auto outA = installrecord::Uninstall(installrecord::PathFor(a.target), a);
  EXPECT_TRUE(outA.shared.contains(item));
  EXPECT_TRUE(QFile::exists(item));
  // Reinstalling puts the bare header back into the shared item, so the Exec line for b has to be
  // written again below.
  const Record a2 = install(data() + "/a");
  ASSERT_TRUE(support::WriteFile(
      item, "[Desktop Entry]\nType=Application\nName=Tocsin\nExec=\"" + b.program.toUtf8() + "\"\n"));
  const auto outB = installrecord::Uninstall(installrecord::PathFor(b.target), b);
  // The record of a2 lists this item too, yet it goes, because its Exec runs the program being
  // removed. The group's menu file runs nothing, so there the other record's claim is enough to
  // keep it.
  EXPECT_TRUE(outB.removed.contains(item));
  EXPECT_FALSE(QFile::exists(item));
  EXPECT_TRUE(outB.shared.contains(b.menu[1]));  // the group's menu file stays for a2
  EXPECT_TRUE(QFile::exists(a2.program));
}

// A second install into the same target merges into its record: the directories the first one made and the
// first group's menu files stay listed, so one uninstall removes both groups.
TEST_F(InstallRecord, ASecondInstallIntoTheTargetKeepsWhatTheFirstMade) {
  const Record first = install(data() + "/x/tocsin", "First");
  const Record second = install(data() + "/x/tocsin", "Second");
  // The directory x existed by the second run, so that run does not claim it. If the second record
  // simply replaced the first, no record would list x and it would be left behind.
  EXPECT_FALSE(second.directories.contains(data() + "/x"));
  const auto stored = installrecord::Read(installrecord::PathFor(second.target));
  ASSERT_TRUE(stored.has_value());
  for (const QString& d : first.directories) EXPECT_TRUE(stored->directories.contains(d)) << d.toStdString();
  for (const QString& m : first.menu + second.menu) EXPECT_TRUE(stored->menu.contains(m)) << m.toStdString();
  // The record's path depends on the target alone, so a different group does not create a second
  // record.
  EXPECT_EQ(installrecord::ReadAll().size(), 1u);
  // Passes the stored record, not the local one, since only the merged lists name the first
  // group's files.
  const auto out = installrecord::Uninstall(installrecord::PathFor(second.target), *stored);
  for (const QString& m : first.menu + second.menu) EXPECT_FALSE(QFile::exists(m)) << m.toStdString();
  EXPECT_FALSE(QFileInfo::exists(data() + "/x"));
  EXPECT_FALSE(QFileInfo::exists(desktopmenu::ApplicationDir()));
}

TEST_F(InstallRecord, TheStartAtLoginEntryGoesWhenItRunsThisProgram) {
  // Quotes and spaces in the path force both layers of escaping in the Exec line, so a plain text
  // search for the path would not find the program.
  const Record r = install(data() + "/my \"tocsin\" 100");
  const Record other = install(data() + "/other");
  const QString autostart = home.config() + "/autostart/";
  ASSERT_TRUE(QDir().mkpath(autostart));
  QString quoted = r.program;
  // Each quote becomes two backslashes and a quote: my "tocsin" 100 turns into my \\"tocsin\\"
  // 100. Undoing the string escape leaves one backslash, and undoing the Exec quoting leaves the
  // quote alone.
  quoted.replace("\"", "\\\\\"");  // the Exec quoting, then the string escape
  // An entry goes when its file name is one of Tocsin's and its Exec runs exactly this program.
  // Arguments after the program do not matter, but one more letter in the path makes it a
  // different program, and an entry for another install's program stays.
  const struct {
    const char* name;
    QString exec;
    bool removed;
  } cases[] = {
      {"tocsin.desktop", "\"" + quoted + "\"", true},
      {"tocsin-with-args.desktop", "\"" + quoted + "\" --minimized", true},
      {"tocsin-other.desktop", other.program, false},
      {"tocsin-prefix.desktop", "\"" + quoted + "x\"", false},
      {"not-ours.desktop", "\"" + quoted + "\"", false},  // another program's name: not Tocsin's to remove
  };
  for (const auto& c : cases)
    ASSERT_TRUE(
        support::WriteFile(autostart + c.name,
                           "[Desktop Entry]\nType=Application\nName=Tocsin\nExec=" + c.exec.toUtf8() + "\n"));
  const auto out = installrecord::Uninstall(installrecord::PathFor(r.target), r);
  for (const auto& c : cases) EXPECT_EQ(!QFile::exists(autostart + c.name), c.removed) << c.name;
  EXPECT_TRUE(out.removed.contains(autostart + "tocsin.desktop"));
}

// The autostart directory goes with the last record when Start at Login noted that it made it.
TEST_F(InstallRecord, TheLastUninstallTakesAnAutostartDirectoryThatStartAtLoginMade) {
  const QString autostart = home.config() + "/autostart";
  // The first round leaves the directory in place, so in the second round mkpath finds it already
  // there and only the note makes the difference.
  for (const bool noted : {false, true}) {
    const Record r = install(data() + "/tocsin");
    ASSERT_TRUE(QDir().mkpath(autostart));
    // Has to follow the install: the note is made only while a state directory exists, as the end
    // of this test shows.
    if (noted) installrecord::NoteAutostartDirectoryMade();
    const auto [path, found] = *installrecord::FindByProgram(r.program);
    installrecord::Uninstall(path, found);
    EXPECT_EQ(QFileInfo::exists(autostart), !noted) << noted;
    // The state directory goes in both rounds, so a note must not keep it from being removed.
    EXPECT_FALSE(QFileInfo::exists(installrecord::Dir())) << noted;
  }
  // Without an install there is no state directory, and no note is made.
  installrecord::NoteAutostartDirectoryMade();
  EXPECT_FALSE(QFileInfo::exists(installrecord::Dir()));
}

TEST_F(InstallRecord, ARunningCopyOfTheProgramIsFound) {
  const Record r = install(data() + "/tocsin");
  const QString sleep = support::FindProgram("sleep");
  TOCSIN_REQUIRE(!sleep.isEmpty(), "sleep");
  // QFile::copy does not overwrite, so the placeholder has to go first. The copy keeps the
  // permissions of sleep and can therefore be started under the program's path.
  QFile::remove(r.program);
  ASSERT_TRUE(QFile::copy(sleep, r.program));
  // The file exists but nobody runs it, so existence alone must not count as a running copy.
  EXPECT_TRUE(installrecord::RunningInstances(r.program).empty());
  QProcess p;
  p.start(r.program, {"60"});
  ASSERT_TRUE(p.waitForStarted());
  // Compares the whole list: exactly this process, and neither the test itself nor any other sleep
  // on the machine.
  TOCSIN_WAIT_UNTIL(installrecord::RunningInstances(r.program) == std::vector<qint64>{p.processId()});
  EXPECT_TRUE(installrecord::RunningInstances(data() + "/other/Tocsin.exe").empty());
  p.kill();
  // Waits for the end because a QProcess should not be destroyed while its process still runs.
  p.waitForFinished();
}

// Records edited by hand: nothing outside what an install writes is removed, and each such entry is named as
// kept; a record that does not belong to the program removes nothing at all.
TEST(InstallRecordTampered, RemovesNothingAnInstallDidNotWrite) {
  enum class Expect { NamedAsKept, NoRecord };
  const struct Case {
    const char* name;
    // Edits the record (and plants files); returns the path that must survive.
    std::function<QString(const support::TempHome&, Record&)> tamper;
    Expect expect;
    bool root = false;  // needs root to make another user's file
  } cases[] = {
      {"files: a path outside the target",
       [](const support::TempHome& h, Record& r) {
         const QString p = h.path() + "/.bashrc";
         support::WriteFile(p, "alias ls='ls -F'\n");
         r.files.push_back(*installrecord::Describe(p));
         return p;
       },
       Expect::NamedAsKept},
      {"files: an install name through ..",
       [](const support::TempHome& h, Record& r) {
         QDir().mkpath(h.path() + "/victim");
         const QString p = h.path() + "/victim/Tocsin.exe";
         support::WriteFile(p, "the user's own");
         auto f = *installrecord::Describe(p);
         // Three steps up lead from the target to the data directory, then its parent, then the
         // home, and so to victim/Tocsin.exe. Size and checksum come from the real file and match,
         // and the last part is an install name, so only resolving ".." shows that the file lies
         // outside the target.
         f.path = r.target + "/../../../victim/Tocsin.exe";
         r.files.push_back(f);
         return p;
       },
       Expect::NamedAsKept},
      {"icons: a path outside the icon theme",
       [](const support::TempHome& h, Record& r) {
         const QString p = h.path() + "/.bashrc";
         support::WriteFile(p, "alias ls='ls -F'\n");
         r.icons.push_back(*installrecord::Describe(p));
         return p;
       },
       Expect::NamedAsKept},
      {"icons: another name in the theme",
       [](const support::TempHome& h, Record& r) {
         // The right directory with the wrong name. The case after this one is the reverse: the
         // right name in a directory outside the theme.
         const QString p = h.data() + "/icons/hicolor/16x16/apps/firefox.png";
         support::WriteFile(p, "another program's icon");
         r.icons.push_back(*installrecord::Describe(p));
         return p;
       },
       Expect::NamedAsKept},
      {"icons: .. inside the theme",
       [](const support::TempHome& h, Record& r) {
         QDir().mkpath(h.data() + "/apps");
         const QString p = h.data() + "/apps/" + kAppId + ".png";
         support::WriteFile(p, "not in the theme");
         auto f = *installrecord::Describe(p);
         // Starts with the theme's path and ends with apps and the right name, but the two steps
         // up from hicolor lead to the data directory, so it means apps next to icons. A
         // comparison of the path's start and end would be fooled.
         f.path = h.data() + "/icons/hicolor/../../apps/" + kAppId + ".png";
         r.icons.push_back(f);
         return p;
       },
       Expect::NamedAsKept},
      {"menu: a path outside the menu directories",
       [](const support::TempHome& h, Record& r) {
         const QString p = h.path() + "/.bashrc";
         support::WriteFile(p, "alias ls='ls -F'\n");
         // Menu entries are bare paths with no size or checksum, so name and place are all there
         // is to go by.
         r.menu << p;
         return p;
       },
       Expect::NamedAsKept},
      {"menu: another program's item",
       [](const support::TempHome&, Record& r) {
         const QString p = desktopmenu::ApplicationDir() + "/firefox.desktop";
         support::WriteFile(p, "[Desktop Entry]\n");
         r.menu << p;
         return p;
       },
       Expect::NamedAsKept},
      {"menu: .. out of a menu directory",
       [](const support::TempHome& h, Record& r) {
         const QString p = h.path() + "/.bashrc";
         support::WriteFile(p, "alias ls='ls -F'\n");
         r.menu << desktopmenu::ApplicationDir() + "/../../../.bashrc";
         return p;
       },
       Expect::NamedAsKept},
      {"directories: an empty directory of the user",
       [](const support::TempHome& h, Record& r) {
         const QString p = h.path() + "/Empty";
         QDir().mkpath(p);
         // Being empty, it could be removed without an error, so the rule on which directories an
         // install makes has to stop it.
         r.directories << p;
         return p;
       },
       Expect::NamedAsKept},
      {"a link planted in the target after the install",
       [](const support::TempHome& h, Record& r) {
         const QString p = h.path() + "/.bashrc";
         support::WriteFile(p, "contents of Tocsin.hlp");  // what the record says the help file holds
         // The link cannot be created while the original file holds the name. Reading through it
         // gives the size and checksum the record expects, so it must be recognised as a link
         // first.
         QFile::remove(r.target + "/Tocsin.hlp");
         QFile::link(p, r.target + "/Tocsin.hlp");
         return p;
       },
       Expect::NamedAsKept},
      {"another user's file in the target under an install name",
       [](const support::TempHome&, Record& r) {
         const QString p = r.target + "/File_id.diz";
         // Name, place and contents all still match the record, so the owner is the only thing
         // that differs.
         if (chown(QFile::encodeName(p).constData(), 65534, 65534) != 0) ADD_FAILURE() << "chown";
         return p;
       },
       Expect::NamedAsKept, true},
      {"a target of the home directory",
       [](const support::TempHome& h, Record& r) {
         const QString p = h.path() + "/Tocsin.hlp";
         support::WriteFile(p, "contents of Tocsin.hlp");
         // The program stays in the old target, so target and program now disagree, and
         // FindByProgram is to return nothing even though the listed file lies directly in the new
         // target.
         r.target = h.path();
         r.files.push_back(*installrecord::Describe(p));
         return p;
       },
       Expect::NoRecord},
      {"a target of /etc",
       [](const support::TempHome&, Record& r) {
         r.target = "/etc";
         r.files.push_back(*installrecord::Describe("/etc/hostname"));
         return QStringLiteral("/etc/hostname");
       },
       Expect::NoRecord},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Changing a file's owner takes root. Elsewhere the case is passed over, but in CI that counts
    // as a failure, so that it cannot go unrun unnoticed.
    if (c.root && geteuid() != 0) {
      if (support::InCi()) ADD_FAILURE() << "needs root";
      continue;
    }
    support::TempHome home;
    Record r = Install(home, home.data() + "/tocsin");
    const QString survivor = c.tamper(home, r);
    // Read after the tampering, so it holds the planted contents.
    const QByteArray before = support::ReadFile(survivor);
    // Derived from the program, as two cases change r.target: dropping the last part of the
    // program's path gives the directory it was installed into, where the genuine record's path
    // comes from.
    const QString recordPath = installrecord::PathFor(r.program.section('/', 0, -2));
    // Overwrites the record file directly. Write would merge the tampered lists into the stored
    // record instead of putting down exactly this text.
    ASSERT_TRUE(support::WriteFile(recordPath, installrecord::ToJson(r)));
    const auto found = installrecord::FindByProgram(r.program);
    if (c.expect == Expect::NoRecord) {
      EXPECT_FALSE(found.has_value());
    } else {
      ASSERT_TRUE(found.has_value());
      const auto out = installrecord::Uninstall(found->first, found->second);
      EXPECT_FALSE(out.removed.contains(survivor));
      // Named as the record lists it (a path through ".." as written).
      const bool named = std::any_of(out.notOurs.begin(), out.notOurs.end(), [&](const QString& p) {
        return QDir::cleanPath(p) == survivor || QFileInfo(p).symLinkTarget() == survivor;
      });
      EXPECT_TRUE(named) << survivor.toStdString() << " not in " << out.notOurs.join('\n').toStdString();
    }
    // QFileInfo::exists follows links, so a dangling link is asked about separately. The contents
    // are compared for files only, since one case's survivor is a directory.
    EXPECT_TRUE(QFileInfo::exists(survivor) || QFileInfo(survivor).isSymLink());
    if (QFileInfo(survivor).isFile()) EXPECT_EQ(support::ReadFile(survivor), before);
  }
}

TEST(InstallRecordTampered, ARecordThatIsALinkIsNotUsed) {
  support::TempHome home;
  const Record r = Install(home, home.data() + "/tocsin");
  const QString path = installrecord::PathFor(r.target);
  // The contents stay valid and readable through the link, so being a link is the only reason to
  // refuse the record. ReadAll has to pass over it as well.
  ASSERT_TRUE(QFile::rename(path, home.path() + "/elsewhere.json"));
  ASSERT_TRUE(QFile::link(home.path() + "/elsewhere.json", path));
  EXPECT_FALSE(installrecord::FindByProgram(r.program).has_value());
  EXPECT_TRUE(installrecord::ReadAll().empty());
}

// Root passes every permission check: the place rules alone keep a record naming system files from them. In a
// mount namespace of its own the test puts a copy of /etc over /etc and lists its files in every list.
TEST(InstallRecordTampered, AsRootARecordNamingEtcRemovesNothingThere) {
  if (geteuid() != 0) {
    if (support::InCi()) FAIL() << "needs root";
    GTEST_SKIP() << "needs root";
  }
  // The test runs in two stages. The first, without this variable, prepares the copy and starts
  // the same binary again in a new mount namespace. The second finds the variable set and does the
  // actual checks.
  if (!qEnvironmentVariableIsSet("TOCSIN_ETC_COPY")) {
    const QString unshare = support::FindProgram("unshare");
    TOCSIN_REQUIRE(!unshare.isEmpty(), "unshare (util-linux)");
    QTemporaryDir copy;
    ASSERT_TRUE(copy.isValid());
    for (const char* name : {"passwd", "group", "hostname", "hosts"})
      ASSERT_TRUE(QFile::copy(QStringLiteral("/etc/") + name, copy.path() + "/" + name));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TOCSIN_ETC_COPY", copy.path());
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Private propagation keeps the bind mount from reaching the rest of the system. After the
    // script, "sh" fills $0, the copy's path $1 and the test binary $2. The exec replaces the
    // shell, so the exit code is that of the inner test run.
    p.start(unshare, {"-m", "--propagation", "private", "sh", "-c",
                      "mount --bind \"$1\" /etc && exec \"$2\" "
                      "--gtest_filter=InstallRecordTampered.AsRootARecordNamingEtcRemovesNothingThere",
                      "sh", copy.path(), QCoreApplication::applicationFilePath()});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAll());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    // An exit code of 0 is not enough: a skipped test, or a filter that matches none, ends with 0
    // too.
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
    // The inner /etc was this very directory, so a file removed there would be missing here.
    for (const char* name : {"passwd", "group", "hostname", "hosts"})
      EXPECT_TRUE(QFile::exists(copy.path() + "/" + name)) << name;
    return;
  }
  // Inside the namespace: /etc is the copy.
  ASSERT_EQ(support::ReadFile("/etc/passwd"),
            support::ReadFile(qEnvironmentVariable("TOCSIN_ETC_COPY") + "/passwd"));
  support::TempHome home;
  Record r = Install(home, home.data() + "/tocsin");
  QStringList etc;
  for (const char* name : {"passwd", "group", "hostname", "hosts"}) {
    const QString p = QStringLiteral("/etc/") + name;
    etc << p;
    r.files.push_back(*installrecord::Describe(p));
    r.icons.push_back(*installrecord::Describe(p));
    r.menu << p;
    auto through = *installrecord::Describe(p);
    // Takes more steps up than the target is deep. At the root ".." stays at the root, so the path
    // ends at the file in /etc while beginning with the target's own path.
    through.path = r.target + "/../../../../../../../../../.." + p;
    r.files.push_back(through);
  }
  ASSERT_TRUE(QDir().mkpath("/etc/empty-dir"));
  // One empty directory, which a plain removal would succeed on, and one with files in it.
  r.directories << "/etc/empty-dir"
                << "/etc";
  ASSERT_TRUE(support::WriteFile(installrecord::PathFor(r.target), installrecord::ToJson(r)));
  const auto found = installrecord::FindByProgram(r.program);
  ASSERT_TRUE(found.has_value());
  const auto out = installrecord::Uninstall(found->first, found->second);
  for (const QString& p : etc) {
    EXPECT_TRUE(QFile::exists(p)) << p.toStdString();
    EXPECT_FALSE(out.removed.contains(p)) << p.toStdString();
    // Each file must also be reported as kept, so that the user learns which entries were passed
    // over.
    EXPECT_TRUE(out.notOurs.contains(p)) << p.toStdString();
  }
  EXPECT_TRUE(QFileInfo("/etc/empty-dir").isDir());
  // Entries that are refused do not stop the rest of the uninstall.
  EXPECT_FALSE(QFileInfo::exists(r.program));  // the install's own files went
}

}  // namespace
