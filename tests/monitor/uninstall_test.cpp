// The uninstall's dialogue: the question, No, a running monitor of the target, the final box.
#include "Uninstall.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <vector>

#include "Settings.h"
#include "installrecord.h"
#include "support.h"

namespace {

// Lays out a small installation in a temporary home, two files and their record, and answers the
// message boxes in the user's place. A test queues its answer, calls UninstallProgram, then checks
// the boxes and what is left on disk.
class Uninstall : public ::testing::Test {
 protected:
  support::TempHome home;
  support::BoxRecorder boxes;
  installrecord::Record record;
  // The wording for at most one settings file of the monitor; with several, the directory is named
  // instead.
  QString question() const {
    return "Remove Tocsin from this computer? Your settings stay in " + home.config() + "/tocsin.ini.";
  }

  void SetUp() override {
    record.target = home.data() + "/tocsin";
    record.program = record.target + "/Tocsin.exe";
    record.directories = {record.target};
    ASSERT_TRUE(QDir().mkpath(record.target));
    for (const char* name : {"Tocsin.exe", "Tocsin.hlp"}) {
      // The file is written before it is described, since the record must match what is on disk. A
      // later edit then counts as a change.
      ASSERT_TRUE(support::WriteFile(record.target + "/" + name, name));
      record.files.push_back(*installrecord::Describe(record.target + "/" + name));
    }
    ASSERT_TRUE(installrecord::Write(record).ok());
    // Shows that the settings path lies in the temporary home, not in the user's own.
    ASSERT_EQ(IniPath(), home.config() + "/tocsin.ini");
  }
};

TEST_F(Uninstall, NoChangesNothing) {
  boxes.answer(QMessageBox::No);
  // Declining is not a failure, so the result is 0.
  EXPECT_EQ(UninstallProgram(record.program), 0);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, question());
  EXPECT_EQ(boxes.shown()[0].buttons, QMessageBox::Yes | QMessageBox::No);
  EXPECT_TRUE(QFile::exists(record.program));
  EXPECT_TRUE(QFile::exists(installrecord::PathFor(record.target)));
}

// With the files of several monitors there, the question names the directory that holds them.
TEST_F(Uninstall, SeveralSettingsFilesGiveTheirDirectory) {
  // The directory is named once two files called tocsin.ini or tocsin-N.ini are present. A lone
  // tocsin-2.ini still gives the tocsin.ini path, and other.ini does not count.
  const struct {
    std::vector<const char*> files;
    QString shown;
  } cases[] = {{{"tocsin-2.ini"}, home.config() + "/tocsin.ini"},
               {{"tocsin.ini", "other.ini"}, home.config() + "/tocsin.ini"},
               {{"tocsin.ini", "tocsin-2.ini"}, home.config()},
               {{"tocsin-2.ini", "tocsin-3.ini"}, home.config()}};
  for (const auto& c : cases) {
    // Clears the files of the case before.
    QDir(home.config()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(home.config()));
    for (const char* f : c.files) ASSERT_TRUE(support::WriteFile(home.config() + "/" + f, "[Tocsin]\n"));
    // A recorder for each case, so the count of boxes starts from zero. Answering No keeps the
    // installation for the next case.
    support::BoxRecorder answers;
    answers.answer(QMessageBox::No);
    EXPECT_EQ(UninstallProgram(record.program), 0);
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_EQ(answers.shown()[0].text,
              "Remove Tocsin from this computer? Your settings stay in " + c.shown + ".")
        << c.files.size();
  }
}

TEST_F(Uninstall, YesRemovesAndTheFinalBoxSaysWhatWasKept) {
  // Edited after the record was written, so the file no longer matches it and is kept. That leaves
  // its directory not empty, which is why the summary counts one of each.
  ASSERT_TRUE(support::WriteFile(record.target + "/Tocsin.hlp", "edited"));
  boxes.answer(QMessageBox::Yes);
  EXPECT_EQ(UninstallProgram(record.program), 0);
  ASSERT_EQ(boxes.shown().size(), 2u);
  // A summary, every path in the details.
  EXPECT_EQ(
      boxes.shown()[1].text,
      "Tocsin has been removed: 2 files and folders.\n\nKept: 1 changed since the install, 1 not empty.");
  const QString details = boxes.shown()[1].details;
  // Compares the beginning only; whatever follows the program's line under Removed is left open.
  EXPECT_TRUE(
      details.startsWith("Kept, changed since the install:\n~/.local/share/tocsin/Tocsin.hlp\n\nKept, not "
                         "empty:\n~/.local/share/tocsin\n\nRemoved:\n~/.local/share/tocsin/Tocsin.exe\n"))
      << details.toStdString();
  EXPECT_EQ(boxes.shown()[1].icon, msgbox::Icon::Warning);
  EXPECT_FALSE(QFile::exists(record.program));
  EXPECT_EQ(support::ReadFile(record.target + "/Tocsin.hlp"), "edited");
  // The record goes even though a file and the directory were kept.
  EXPECT_FALSE(QFile::exists(installrecord::PathFor(record.target)));
}

TEST_F(Uninstall, ARunningMonitorOfTheTargetLeavesOnlyCancel) {
  const QString sleep = support::FindProgram("sleep");
  TOCSIN_REQUIRE(!sleep.isEmpty(), "sleep");
  // QFile::copy does not overwrite, so the old file has to go first. The copy of sleep gives a
  // real process that runs from the program's path.
  QFile::remove(record.program);
  ASSERT_TRUE(QFile::copy(sleep, record.program));
  // Entry 0 is Tocsin.exe, the first name added in SetUp. It is described again so that the record
  // matches the new file and the running process is the only obstacle.
  record.files[0] = *installrecord::Describe(record.program);
  ASSERT_TRUE(installrecord::Write(record).ok());
  QProcess running;
  running.start(record.program, {"60"});
  ASSERT_TRUE(running.waitForStarted());
  // The process may have started without yet being listed under its program path, so the test
  // waits until the lookup used here finds it.
  TOCSIN_WAIT_UNTIL(!installrecord::RunningInstances(record.program).empty());
  EXPECT_EQ(UninstallProgram(record.program), 1);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text,
            question() + "\n\nTocsin is running from " + record.target +
                ". Exit it first (right mouse button, Exit), then choose Uninstall Tocsin "
                "again.");
  EXPECT_EQ(boxes.shown()[0].buttons, QMessageBox::Cancel);
  EXPECT_TRUE(QFile::exists(record.program));
  EXPECT_TRUE(QFile::exists(installrecord::PathFor(record.target)));
  // Ended and collected before the temporary home is removed; otherwise it would sleep on for up
  // to a minute.
  running.kill();
  running.waitForFinished();
}

TEST_F(Uninstall, AProgramWithoutARecordRemovesNothing) {
  // The path has no record, so the single box is the refusal, with no question before it, and the
  // installation in the fixture stays.
  EXPECT_EQ(UninstallProgram(home.data() + "/elsewhere/Tocsin.exe"), 1);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, "There is no record of an installation of " + home.data() +
                                       "/elsewhere/Tocsin.exe: nothing was removed.");
  EXPECT_TRUE(QFile::exists(record.program));
}

// A program that dpkg's database lists for the package tocsin, and that has no install record, is removed
// with apt; one that it does not list has no record at all.
TEST_F(Uninstall, APackagedProgramIsRemovedWithApt) {
  const QString admin = home.path() + "/dpkg";
  const QString usr = home.path() + "/usr";
  ASSERT_TRUE(QDir().mkpath(admin + "/info"));
  ASSERT_TRUE(QDir().mkpath(usr + "/bin"));
  ASSERT_TRUE(support::WriteFile(usr + "/bin/tocsin", "program"));
  ASSERT_TRUE(support::WriteFile(usr + "/bin/szdd", "program"));
  // /bin as a link to usr/bin, as on a merged-/usr system: the list names the file by either path.
  ASSERT_TRUE(QFile::link(usr + "/bin", home.path() + "/bin"));
  // Kept to be put back at the end; a null value means that the variable was not set.
  const QByteArray saved = qgetenv("DPKG_ADMINDIR");
  qputenv("DPKG_ADMINDIR", QFile::encodeName(admin));
  const QString apt =
      "Tocsin was installed by the package manager. Remove it with apt:\n\nsudo apt remove tocsin";
  const QString none = "There is no record of an installation of %1: nothing was removed.";
  // Either spelling of the path has to match: a list with /bin/tocsin covers the program
  // /usr/bin/tocsin through the link, and the other way round. Other files of the same directory,
  // or the directory itself, are not enough.
  const struct {
    const char* list;
    const char* program;
    bool packaged;
  } cases[] = {
      {"/.\n/usr\n/usr/bin\n/usr/bin/tocsin\n/usr/share/man/man1/tocsin.1.gz\n", "/usr/bin/tocsin", true},
      {"/usr/bin/tocsin", "/bin/tocsin", true},  // the last line without its newline
      {"/bin/tocsin\n", "/usr/bin/tocsin", true},
      {"/usr/bin/szdd\n/usr/bin\n", "/usr/bin/tocsin", false},
      {"usr/bin/tocsin\n", "/usr/bin/tocsin", false},  // not a path as dpkg writes it
      {"", "/usr/bin/tocsin", false},
  };
  // Each list's paths, and the program, under the test's root.
  const QString root = home.path();
  auto lastText = [&] { return boxes.shown().empty() ? QString() : boxes.shown().back().text; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    QStringList lines = QString(c.list).split('\n');
    // Only absolute lines move under the test's root, so usr/bin/tocsin stays relative and must
    // not match. Splitting and joining keep a final newline, or its absence, as the case has it.
    for (QString& line : lines)
      if (line.startsWith('/')) line.prepend(root);
    ASSERT_TRUE(support::WriteFile(admin + "/info/tocsin.list", lines.join('\n').toUtf8()));
    const QString program = root + c.program;
    // The recorder gathers boxes over all cases, so each case is checked for exactly one more.
    const size_t before = boxes.shown().size();
    EXPECT_EQ(UninstallProgram(program), 1);
    ASSERT_EQ(boxes.shown().size(), before + 1);
    EXPECT_EQ(lastText(), c.packaged ? apt : none.arg(program));
    // The program stays in either case: for a package the box only names the command to run.
    EXPECT_TRUE(QFile::exists(program));
  }
  // Without a list (no package), no record either.
  QFile::remove(admin + "/info/tocsin.list");
  EXPECT_EQ(UninstallProgram(usr + "/bin/tocsin"), 1);
  EXPECT_EQ(lastText(), none.arg(usr + "/bin/tocsin"));
  saved.isNull() ? qunsetenv("DPKG_ADMINDIR") : qputenv("DPKG_ADMINDIR", saved);
}

}  // namespace
