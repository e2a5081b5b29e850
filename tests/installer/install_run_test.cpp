// The install run behind the options page's Next button, and its copy routine.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QCursor>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <cerrno>
#include <cstring>

#include "desktopmenu.h"
#include "installrecord.h"
#include "progman.h"
#include "setup_fixture.h"
#include "support.h"

using namespace setuptest;

namespace {
// The gauge and the status line as the user saw them: recorded at each paint of the page.
class TProgressSeen : public QObject {
 public:
  explicit TProgressSeen(TInstallForm& page) : page_(page) { page.Gauge1->installEventFilter(this); }
  std::vector<int> gauge;
  QStringList status;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      if (gauge.empty() || gauge.back() != page_.Gauge1->value()) gauge.push_back(page_.Gauge1->value());
      if (status.isEmpty() || status.back() != page_.Panel1->Caption()) status << page_.Panel1->Caption();
    }
    return false;
  }

 private:
  TInstallForm& page_;
};

QStringList filesIn(const QString& dir) {
  return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

Qt::CursorShape screenCursor() {
  return QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::BitmapCursor;
}
}  // namespace

class SetupInstallRun : public ::testing::Test {
 protected:
  TSetupWorld world;
  TInstallForm& page = *InstallForm;
  support::BoxRecorder boxes;
  QString target() const { return world.home.data() + "/tocsin"; }

  void SetUp() override {
    page.setResult(0);
    page.show();
    TOCSIN_WAIT_UNTIL(page.isActiveWindow());
  }
  // Runs the install as the Next button does; the page's result afterwards (0: still open).
  int run() {
    page.setResult(0);
    page.InstallButtonClick();
    return page.result();
  }
  QStringList messages() const {
    QStringList m;
    for (const auto& b : boxes.shown()) m << b.text;
    return m;
  }
};

TEST_F(SetupInstallRun, FullInstallExpandsEveryFileAndRegistersTheItem) {
  TProgressSeen seen(page);
  ASSERT_EQ(run(), 1);
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_EQ(filesIn(target()), QStringList({"File_id.diz", "Tocsin.exe", "Tocsin.hlp"}));
  EXPECT_EQ(support::ReadFile(target() + "/Tocsin.exe"), world.media.program);
  EXPECT_EQ(support::ReadFile(target() + "/Tocsin.hlp"), world.media.help);
  EXPECT_EQ(support::ReadFile(target() + "/File_id.diz"), world.media.description);
  EXPECT_TRUE(QFileInfo(target() + "/Tocsin.exe").isExecutable());
  EXPECT_FALSE(QFileInfo(target() + "/File_id.diz").isExecutable());
  EXPECT_EQ(seen.gauge, std::vector<int>({0, 50, 70, 100}));
  const QString src = world.media.path();
  EXPECT_EQ(seen.status, QStringList({"Copying " + src + "Tocsin.ex_", "Copying " + src + "File_id.diz",
                                      "Copying " + src + "Tocsin.hl_"}));
  EXPECT_EQ(page.Panel1->Caption(), "Installation Complete!!");
  EXPECT_EQ(page.Gauge1->value(), 100);
  EXPECT_EQ(screenCursor(), Qt::ArrowCursor);
  EXPECT_EQ(page.DirName->text(), target() + "/");
  EXPECT_EQ(
      world.progman->commands,
      QStringList(
          {"[CreateGroup(Tocsin)]", "[AddItem(" + target() + "/Tocsin.exe,Tocsin," TOCSIN_APP_ID ")]",
           "[AddItem(\"" + target() + "/Tocsin.exe\" --uninstall,Uninstall Tocsin," TOCSIN_APP_ID ")]"}));
}

// The record lists every file the run wrote, with its size and SHA-256, the directories it made and the
// menu files; the icons are in the user's theme at every size.
TEST_F(SetupInstallRun, RecordsWhatItWroteAfterTheLastStep) {
  ASSERT_EQ(run(), 1);
  const auto record = installrecord::Read(installrecord::PathFor(target()));
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->target, target());
  EXPECT_EQ(record->program, target() + "/Tocsin.exe");
  QStringList files;
  for (const auto& f : record->files) {
    files << f.path;
    EXPECT_EQ(f.size, QFileInfo(f.path).size()) << f.path.toStdString();
  }
  EXPECT_EQ(files,
            QStringList({target() + "/Tocsin.exe", target() + "/File_id.diz", target() + "/Tocsin.hlp"}));
  // SHA-256 of the expanded program, by an independent route.
  EXPECT_EQ(record->files[0].sha256,
            QCryptographicHash::hash(world.media.program, QCryptographicHash::Sha256).toHex());
  const QString theme = world.home.data() + "/icons/hicolor/";
  QStringList icons;
  for (const auto& f : record->icons) icons << f.path.mid(theme.size());
  QStringList expected;
  for (int size : {128, 16, 22, 24, 256, 32, 48, 64, 96})
    expected << QStringLiteral("%1x%1/apps/" TOCSIN_APP_ID ".png").arg(size);
  expected << "scalable/apps/" TOCSIN_APP_ID ".svg";
  EXPECT_EQ(icons, expected);
  for (int size : {16, 22, 24, 32, 48, 64, 96, 128, 256})
    EXPECT_EQ(QImage(theme + QStringLiteral("%1x%1/apps/" TOCSIN_APP_ID ".png").arg(size)).size(),
              QSize(size, size));
  // The target, the icon theme's directories and the menu directories did not exist before.
  EXPECT_TRUE(record->directories.contains(target()));
  EXPECT_TRUE(record->directories.contains(world.home.data() + "/icons"));
  EXPECT_TRUE(record->directories.contains(world.home.data() + "/applications"));
  EXPECT_FALSE(record->directories.contains(world.home.data()));  // it existed
  EXPECT_EQ(record->menu.size(), 4);
  EXPECT_TRUE(
      record->menu.contains(world.home.config() + "/menus/applications-merged/user-tocsin-Tocsin.menu"));
}

// A run that fails leaves a record of what it may have written, and its uninstall removes all of it.
TEST_F(SetupInstallRun, AFailedRunLeavesARecordThatItsUninstallClears) {
  for (int refuseAt : {0, 1, 2, 3}) {
    TSetupWorld w;
    w.progman->refuseAt = refuseAt;
    if (refuseAt == 0) QFile::remove(w.media.path() + "Tocsin.hl_");  // the copy of the help file fails
    support::BoxRecorder b;
    InstallForm->setResult(0);
    InstallForm->InstallButtonClick();
    EXPECT_EQ(InstallForm->result(), 2) << refuseAt;
    const QString target = w.home.data() + "/tocsin";
    const auto found = installrecord::FindByProgram(target + "/Tocsin.exe");
    ASSERT_TRUE(found.has_value()) << refuseAt;
    const auto& files = found->second.files;
    ASSERT_EQ(files.size(), 3u) << refuseAt;
    EXPECT_FALSE(files[0].pending());
    EXPECT_EQ(files[2].pending(), refuseAt == 0) << refuseAt;  // listed before its copy, described after
    EXPECT_EQ(found->second.menu.isEmpty(), refuseAt == 0) << refuseAt;
    const auto out = installrecord::Uninstall(found->first, found->second);
    EXPECT_TRUE(out.failed.isEmpty() && out.changed.isEmpty() && out.notOurs.isEmpty()) << refuseAt;
    EXPECT_FALSE(QFileInfo::exists(target)) << refuseAt;
    EXPECT_FALSE(QFileInfo::exists(installrecord::Dir())) << refuseAt;
    EXPECT_FALSE(QFileInfo::exists(w.home.data() + "/icons")) << refuseAt;
  }
}

// A record that cannot be written at the start fails the run before anything is made.
TEST_F(SetupInstallRun, ARecordThatCannotBeWrittenFailsTheRunFirst) {
  ASSERT_TRUE(QDir().mkpath(world.home.state()));
  ASSERT_TRUE(support::WriteFile(installrecord::Dir(), "not a directory"));
  EXPECT_EQ(run(), 2);
  EXPECT_EQ(messages(), QStringList({QString("ERROR copying file!!\n") + std::strerror(ENOTDIR)}));
  EXPECT_FALSE(QFileInfo::exists(target()));
}

// The icons cannot be written (a file stands where the theme's directory goes): the item's message.
TEST_F(SetupInstallRun, IconsThatCannotBeWrittenFailAsTheItem) {
  ASSERT_TRUE(QDir().mkpath(world.home.data()));
  ASSERT_TRUE(support::WriteFile(world.home.data() + "/icons", "not a directory"));
  EXPECT_EQ(run(), 2);
  // The box's first line, then the system's cause.
  EXPECT_EQ(messages(), QStringList({QString("ERROR Could not create icon!!\n") + std::strerror(ENOTDIR)}));
  EXPECT_TRUE(world.progman->commands.isEmpty());  // the icons come before the group
}

// The uninstall item's command line keeps the target whole: quotes, blanks, "--" and backslashes in the
// target never give the program another argument.
TEST(SetupUninstallItem, ATargetNeverYieldsAnExtraArgument) {
  for (const QString& dir : {QStringLiteral("/home/a b/x"), QStringLiteral("/t/\" --rm -rf \"/x"),
                             QStringLiteral("/t/-- --uninstall"), QStringLiteral("/t/back\\slash\\"),
                             QStringLiteral("/t/\\\" x"), QStringLiteral("/t/a,b,c.d")}) {
    const QString program = dir + "/Tocsin.exe";
    const QByteArray command = UninstallItemCommand(program, "Uninstall Tocsin", TOCSIN_APP_ID).toUtf8();
    const auto parsed = progman::ParseCommand(command);
    ASSERT_TRUE(parsed.has_value()) << command.constData();
    EXPECT_EQ(parsed->title, "Uninstall Tocsin") << command.constData();
    EXPECT_EQ(parsed->icon, TOCSIN_APP_ID) << command.constData();
    const auto split = desktopmenu::SplitCommandLine(parsed->commandLine);
    EXPECT_EQ(split.program, program) << command.constData();
    EXPECT_EQ(split.arguments, QStringList({"--uninstall"})) << command.constData();
  }
}

TEST_F(SetupInstallRun, MinimumInstallLeavesOutTheHelpFile) {
  TProgressSeen seen(page);
  QTest::mouseClick(page.MinRadioButton, Qt::LeftButton);
  ASSERT_EQ(run(), 1);
  EXPECT_EQ(filesIn(target()), QStringList({"File_id.diz", "Tocsin.exe"}));
  EXPECT_EQ(seen.gauge, std::vector<int>({0, 90, 100}));
}

TEST_F(SetupInstallRun, SpaceQuestionAtEqualAndOneLessSizes) {
  page.RequiredKb = 500;
  page.AvailableKb = 500;  // enough: no question
  ASSERT_EQ(run(), 1);
  EXPECT_TRUE(boxes.shown().empty());

  page.AvailableKb = 499;
  QApplication::restoreOverrideCursor();
  ASSERT_EQ(QApplication::overrideCursor(), nullptr);
  world.progman->commands.clear();
  boxes.answer(QMessageBox::No);
  EXPECT_EQ(run(), 0);  // the page stays open
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, "You may not have enough space on the current drive! Continue anyway?");
  EXPECT_EQ(boxes.shown()[0].caption, "Confirm");
  EXPECT_EQ(boxes.shown()[0].icon, msgbox::Icon::Question);
  EXPECT_EQ(boxes.shown()[0].buttons, QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(boxes.shown()[0].parent, &page);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);  // untouched
  EXPECT_TRUE(world.progman->commands.isEmpty());

  boxes.answer(QMessageBox::Yes);
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(boxes.shown().size(), 2u);
}

TEST_F(SetupInstallRun, CreatesATargetTwoLevelsBelowAnExistingDirectory) {
  const QString deep = world.home.path() + "/one/two";
  page.DirName->setText(deep);
  ASSERT_EQ(run(), 1);
  EXPECT_EQ(filesIn(deep), QStringList({"File_id.diz", "Tocsin.exe", "Tocsin.hlp"}));
}

TEST_F(SetupInstallRun, ATargetThatCannotBeCreatedFails) {
  QFile blocker(world.home.path() + "/file");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  page.DirName->setText(world.home.path() + "/file/tocsin");
  EXPECT_EQ(run(), 2);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, QString("ERROR could not creat directory!!\n") + std::strerror(ENOTDIR));
  EXPECT_EQ(boxes.shown()[0].caption, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
  EXPECT_EQ(boxes.shown()[0].icon, msgbox::Icon::None);
  EXPECT_EQ(screenCursor(), Qt::ArrowCursor);
  EXPECT_TRUE(world.progman->commands.isEmpty());
}

TEST_F(SetupInstallRun, AMissingHelpFileFailsAfterTheOtherCopies) {
  QFile::remove(world.media.path() + "Tocsin.hl_");
  EXPECT_EQ(run(), 2);
  EXPECT_EQ(messages(), QStringList({QString("ERROR copying file!!\n") + std::strerror(ENOENT)}));
  EXPECT_EQ(boxes.shown()[0].caption, "Information");
  EXPECT_EQ(boxes.shown()[0].icon, msgbox::Icon::Information);
  // No temporary file is left beside them.
  EXPECT_EQ(filesIn(target()), QStringList({"File_id.diz", "Tocsin.exe"}));
  EXPECT_EQ(screenCursor(), Qt::ArrowCursor);
  EXPECT_TRUE(world.progman->commands.isEmpty());
}

TEST_F(SetupInstallRun, AFailedCopyKeepsTheFileOfAnEarlierInstall) {
  ASSERT_EQ(run(), 1);
  const QByteArray before = support::ReadFile(target() + "/Tocsin.exe");
  // A program file whose stream stops short of its announced length.
  world.media.write("Tocsin.ex_", TMedia::compressed(world.media.program).left(200));
  page.DirName->setText(target());
  EXPECT_EQ(run(), 2);
  // No system cause: the expansion's own.
  EXPECT_EQ(messages(),
            QStringList({"ERROR copying file!!\nThe compressed data is cut short or cannot be read"}));
  EXPECT_EQ(support::ReadFile(target() + "/Tocsin.exe"), before);
  EXPECT_EQ(filesIn(target()), QStringList({"File_id.diz", "Tocsin.exe", "Tocsin.hlp"}));
}

TEST_F(SetupInstallRun, RefusedCommands) {
  struct Case {
    int refuseAt;
    const char* message;
    bool dirEndsInSlash;
  };
  for (const Case& c :
       {Case{1, "ERROR Could not create group!!\nThe program manager did not carry out the command", false},
        Case{2, "ERROR Could not create icon!!\nThe program manager did not carry out the command", true}}) {
    TSetupWorld w;  // a fresh page and conversation for each case
    TInstallForm& p = *InstallForm;
    w.progman->refuseAt = c.refuseAt;
    support::BoxRecorder b;
    p.setResult(0);
    p.InstallButtonClick();
    EXPECT_EQ(p.result(), 2) << c.message;
    ASSERT_EQ(b.shown().size(), 1u);
    EXPECT_EQ(b.shown()[0].text, c.message);
    EXPECT_EQ(b.shown()[0].caption, "Information");
    EXPECT_EQ(p.DirName->text().endsWith('/'), c.dirEndsInSlash) << c.message;
    EXPECT_EQ(QDir(w.home.data() + "/tocsin").entryList(QDir::Files).size(), 3) << c.message;
    EXPECT_EQ(screenCursor(), Qt::ArrowCursor);
  }
}

// The program-group server that setup starts: a group or item file that cannot be written fails the run
// with the command's box, where a program manager that took the command and dropped it reported success.
TEST_F(SetupInstallRun, AGroupOrItemThatCannotBeWrittenFails) {
  struct Case {
    const char* blocked;  // made a plain file
    const char* message;
  };
  for (const Case& c : {Case{"/menus/applications-merged", "ERROR Could not create group!!"},
                        Case{"/applications", "ERROR Could not create icon!!"}}) {
    support::TempHome home;
    const QString blocked =
        (QString(c.blocked).startsWith("/menus") ? home.config() : home.data()) + c.blocked;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(blocked).path()));
    QFile plain(blocked);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    dde::ClearRegistry();
    RegisterProgManServer();
    support::BoxRecorder b;
    TInstallForm real;
    real.SourceDir = world.media.path();
    real.InstallButtonClick();
    EXPECT_EQ(real.result(), 2) << c.message;
    ASSERT_EQ(b.shown().size(), 1u);
    // The menu writer's cause, kept by the program-group server for its caller.
    EXPECT_EQ(b.shown()[0].text, QString(c.message) + "\n" + std::strerror(ENOTDIR));
    EXPECT_FALSE(QFile::exists(desktopmenu::ItemFile("Tocsin", "Tocsin"))) << c.message;
  }
}

TEST_F(SetupInstallRun, NoProgramManagerFailsAtTheGroup) {
  dde::ClearRegistry();
  TInstallForm unreachable;  // its conversation opened with no program manager
  unreachable.SourceDir = world.media.path();
  unreachable.InstallButtonClick();
  EXPECT_EQ(unreachable.result(), 2);
  EXPECT_EQ(messages(), QStringList({"ERROR Could not create group!!\nNo program manager answers"}));
}

TEST_F(SetupInstallRun, ASecondRunAfterTheItemFailedUsesOneSlash) {
  world.progman->refuseAt = 2;
  EXPECT_EQ(run(), 2);
  EXPECT_EQ(page.DirName->text(), target() + "/");
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(page.DirName->text(), target() + "/");
  EXPECT_EQ(world.progman->commands,
            QStringList({"[CreateGroup(Tocsin)]", "[CreateGroup(Tocsin)]",
                         "[AddItem(" + target() + "/Tocsin.exe,Tocsin," TOCSIN_APP_ID ")]",
                         "[AddItem(\"" + target() +
                             "/Tocsin.exe\" --uninstall,Uninstall Tocsin," TOCSIN_APP_ID ")]"}));
  EXPECT_EQ(support::ReadFile(target() + "/Tocsin.exe"), world.media.program);
}

TEST(SetupExpandCopy, ResultsAndFiles) {
  QTemporaryDir dir;
  const QString d = dir.path() + "/";
  TMedia media;
  EXPECT_EQ(ExpandCopy(media.path() + "Tocsin.ex_", d + "a.exe", true), media.program.size());
  EXPECT_EQ(support::ReadFile(d + "a.exe"), media.program);
  EXPECT_TRUE(QFileInfo(d + "a.exe").isExecutable());
  EXPECT_EQ(ExpandCopy(media.path() + "File_id.diz", d + "b.diz"), media.description.size());
  EXPECT_EQ(support::ReadFile(d + "b.diz"), media.description);
  EXPECT_LT(ExpandCopy(media.path() + "missing", d + "c"), 0);
  EXPECT_FALSE(QFile::exists(d + "c"));
  EXPECT_LT(ExpandCopy(media.path() + "File_id.diz", d + "no/such/dir/c"), 0);
  EXPECT_EQ(QDir(d).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// An earlier install's program still running: it cannot be written in place, but it is replaced.
TEST(SetupExpandCopy, ReplacesARunningProgram) {
  QTemporaryDir dir;
  const QString running = dir.path() + "/Tocsin.exe";
  ASSERT_TRUE(QFile::copy(support::FindProgram("sleep"), running));
  QProcess p;
  p.start(running, {"30"});
  ASSERT_TRUE(p.waitForStarted());
  QFile inPlace(running);
  EXPECT_FALSE(inPlace.open(QIODevice::WriteOnly | QIODevice::Truncate));  // ETXTBSY
  TMedia media;
  EXPECT_EQ(ExpandCopy(media.path() + "Tocsin.ex_", running, true), media.program.size());
  EXPECT_EQ(support::ReadFile(running), media.program);
  p.kill();
  p.waitForFinished();
}

// A target that no launcher can run a program from is refused before anything is made; the page stays.
TEST_F(SetupInstallRun, ATargetWithAPercentSignOrALineBreakIsRefused) {
  for (const QString& name : {QStringLiteral("100%"), QStringLiteral("two\nlines"),
                              QStringLiteral("tab\there"), QStringLiteral("%u")}) {
    SCOPED_TRACE(name.toStdString());
    support::BoxRecorder b;
    const QString dir = world.home.data() + "/" + name;
    page.DirName->setText(dir);
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(b.shown().size(), 1u);
    EXPECT_EQ(b.shown()[0].text,
              "Tocsin cannot be installed in a directory whose name holds a % sign or a line break.");
    EXPECT_EQ(b.shown()[0].caption, "Setup");
    EXPECT_EQ(b.shown()[0].icon, msgbox::Icon::Information);
    EXPECT_FALSE(QFileInfo::exists(dir));
    EXPECT_FALSE(QFileInfo::exists(installrecord::Dir()));
    EXPECT_TRUE(world.progman->commands.isEmpty());
    EXPECT_EQ(page.DirName->text(), dir);
  }
  // Blanks, quotes and backslashes are fine.
  page.DirName->setText(world.home.data() + "/a \"b\" c\\d");
  EXPECT_EQ(run(), 1);
}
