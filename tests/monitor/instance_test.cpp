// One monitor per settings file and the stack of a corner: the lock, the activation a second start sends,
// the places of the stack, the file New Monitor picks, and the start-at-login entry of each file.
#include "Instance.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <memory>

#include "Autostart.h"
#include "Settings.h"
#include "support.h"

namespace {

using instance::Member;

// The settings file for a scope.
struct IniScope {
  explicit IniScope(const QString& path) { SetIniPath(path); }
  ~IniScope() { SetIniPath({}); }
};

struct StackCase {
  const char* name;
  QList<Member> members;
  qsizetype me;
  QRect screen;
  QPoint want;
};

// Whether p ended (perhaps already, while a wait processed its events) within ms.
bool ended(QProcess& p, int ms = 10000) {
  return p.state() == QProcess::NotRunning || p.waitForFinished(ms);
}

void PrintTo(const StackCase& c, std::ostream* os) {
  *os << c.name;
}

class StackPlaces : public testing::TestWithParam<StackCase> {};

TEST_P(StackPlaces, StandOutwardFromTheCornerInStartOrder) {
  const StackCase& c = GetParam();
  EXPECT_EQ(instance::StackPosition(c.members, c.me, c.screen, 43), c.want);
}

const QRect kScreen(0, 0, 1024, 768);
// Three monitors of different widths, in start order.
QList<Member> three(int corner) {
  return {{"1.10", corner, 110}, {"2.10", corner, 250}, {"3.10", corner, 60}};
}

INSTANTIATE_TEST_SUITE_P(
    Instance, StackPlaces,
    testing::Values(
        StackCase{"FirstAtTheBottomRightCorner", three(4), 0, kScreen, {1024 - 110, 768 - 43}},
        StackCase{"SecondDirectlyAboveTheFirst", three(4), 1, kScreen, {1024 - 250, 768 - 86}},
        StackCase{"ThirdAboveTheSecond", three(4), 2, kScreen, {1024 - 60, 768 - 129}},
        StackCase{"BottomLeftAlignsLeft", three(3), 2, kScreen, {0, 768 - 129}},
        StackCase{"TopLeftGoesDown", three(1), 1, kScreen, {0, 43}},
        StackCase{"TopRightGoesDown", three(2), 2, kScreen, {1024 - 60, 86}},
        StackCase{"ScreenNotAtTheOrigin",
                  three(4),
                  1,
                  QRect(1024, 100, 800, 600),
                  {1024 + 800 - 250, 100 + 600 - 86}},
        // 100 pixels high: two rows a column. The third starts a column beside the widest of the first two.
        StackCase{"ATallStackWrapsInward", three(4), 2, QRect(0, 0, 1024, 100), {1024 - 250 - 60, 100 - 43}},
        StackCase{"AWrappedTopLeftColumn", three(1), 2, QRect(0, 0, 1024, 100), {250, 0}},
        // A column that would pass the far edge holds the window at it.
        StackCase{"NoWindowLeftOffTheScreen", three(3), 2, QRect(0, 0, 300, 43), {300 - 60, 0}},
        StackCase{"AScreenLowerThanAWindowStillOneAColumn",
                  three(4),
                  1,
                  QRect(0, 0, 1024, 20),
                  {1024 - 110 - 250, 20 - 43}}));

TEST(Instance, StartOrderComparesTimeThenProcessNumerically) {
  EXPECT_TRUE(instance::StartedBefore("999.5", "1000.1"));
  EXPECT_FALSE(instance::StartedBefore("1000.1", "999.5"));
  EXPECT_TRUE(instance::StartedBefore("1000.9", "1000.10"));
}

TEST(Instance, KeyComparesTheFileAfterResolvingLinks) {
  support::TempHome home;
  ASSERT_TRUE(QDir().mkpath(home.path() + "/real"));
  ASSERT_TRUE(QFile::link(home.path() + "/real", home.path() + "/link"));
  const QString file = home.path() + "/real/a.ini";
  // Before the file exists (its directory's links resolved) and after.
  EXPECT_EQ(instance::Key(home.path() + "/link/a.ini"), instance::Key(file));
  ASSERT_TRUE(support::WriteFile(file, "[Tocsin]\n"));
  ASSERT_TRUE(QFile::link(file, home.path() + "/b.ini"));
  EXPECT_EQ(instance::Key(home.path() + "/b.ini"), instance::Key(file));
  EXPECT_NE(instance::Key(home.path() + "/real/c.ini"), instance::Key(file));
  EXPECT_EQ(instance::Key(file).size(), 16);
}

TEST(Instance, TheLockLivesInTheRuntimeDirectoryElseTheStateDirectoryNeverBesideTheFile) {
  support::TempHome home;
  const QString ini = home.config() + "/tocsin.ini";
  {
    TInstance first(ini);
    EXPECT_EQ(first.TakeLock(), TInstance::Claim::Ours);
    EXPECT_TRUE(QFile::exists(home.path() + "/run/tocsin/" + instance::Key(ini) + ".lock"))
        << qPrintable(QDir(home.path()).entryList().join(' '));
  }
  support::EnvVar noRuntime("XDG_RUNTIME_DIR", std::nullopt);
  TInstance first(ini);
  EXPECT_EQ(first.TakeLock(), TInstance::Claim::Ours);
  EXPECT_TRUE(QFile::exists(home.state() + "/tocsin/" + instance::Key(ini) + ".lock"));
  EXPECT_EQ(QDir(home.config()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList())
      << "nothing beside the settings file";
}

TEST(Instance, ASecondClaimOfAFileFindsItRunningAndActivatesIt) {
  support::TempHome home;
  const QString ini = home.config() + "/tocsin-2.ini";
  TInstance first(ini);
  ASSERT_EQ(first.TakeLock(), TInstance::Claim::Ours);
  first.Start({}, 4, 110);
  EXPECT_TRUE(instance::InUse(ini));
  EXPECT_FALSE(instance::InUse(home.config() + "/tocsin-3.ini"));

  QSignalSpy activated(&first, &TInstance::activateRequested);
  // The second start runs in another process, as it does for real; its activation waits for this loop.
  QProcess second;
  second.start(QStringLiteral(INSTANCE_HELPER), {ini, "launch-1_TIME4242", "bad token"});
  TOCSIN_WAIT_UNTIL(activated.size() == 1);
  ASSERT_TRUE(ended(second));
  EXPECT_EQ(second.readAllStandardOutput(), "running activated\n");
  ASSERT_EQ(activated.size(), 1);
  EXPECT_EQ(activated[0][0].toByteArray(), "launch-1_TIME4242");
  EXPECT_EQ(activated[0][1].toByteArray(), QByteArray()) << "an id with a space is dropped";
}

TEST(Instance, AKilledMonitorsLockIsFreeAgain) {
  support::TempHome home;
  const QString ini = home.config() + "/tocsin.ini";
  QProcess holder;
  holder.start(QStringLiteral(INSTANCE_HELPER), {ini, "hold"});
  ASSERT_TRUE(holder.waitForReadyRead(10000));
  ASSERT_EQ(holder.readLine(), "holding\n");
  EXPECT_TRUE(instance::InUse(ini));
  holder.kill();
  ASSERT_TRUE(ended(holder));
  EXPECT_FALSE(instance::InUse(ini));
  TInstance next(ini);
  EXPECT_EQ(next.TakeLock(), TInstance::Claim::Ours);
  next.Start({}, 4, 50);  // the socket the killed one left is replaced
  QSignalSpy activated(&next, &TInstance::activateRequested);
  QProcess second;
  second.start(QStringLiteral(INSTANCE_HELPER), {ini, "-", "-"});
  TOCSIN_WAIT_UNTIL(activated.size() == 1);
  ASSERT_TRUE(ended(second));
}

// Monitors of one place learn each other's corner and width, and the end of one.
TEST(Instance, MonitorsOfOnePlaceStackAndSeeOneEnd) {
  support::TempHome home;
  auto a = std::make_unique<TInstance>(home.config() + "/a.ini");
  ASSERT_EQ(a->TakeLock(), TInstance::Claim::Ours);
  a->Start(":1/screen", 4, 110);
  auto b = std::make_unique<TInstance>(home.config() + "/b.ini");
  ASSERT_EQ(b->TakeLock(), TInstance::Claim::Ours);
  b->Start(":1/screen", 4, 250);
  auto c = std::make_unique<TInstance>(home.config() + "/c.ini");
  ASSERT_EQ(c->TakeLock(), TInstance::Claim::Ours);
  c->Start(":2/screen", 4, 60);  // another display: never in their stack

  qsizetype me = -1;
  TOCSIN_WAIT_UNTIL(b->Stack(&me).size() == 2 && a->Stack(nullptr).size() == 2);
  EXPECT_EQ(b->Stack(&me).value(0).width, 110);
  EXPECT_EQ(me, 1);
  a->Stack(&me);
  EXPECT_EQ(me, 0);
  EXPECT_EQ(c->Stack(&me).size(), 1);

  // A move to another corner leaves the stack; a width change is seen.
  QSignalSpy bChanged(b.get(), &TInstance::stackChanged);
  a->SetState(":1/screen", 1, 110);
  TOCSIN_WAIT_UNTIL(b->Stack(&me).size() == 1);
  EXPECT_EQ(me, 0);
  a->SetState(":1/screen", 4, 170);
  TOCSIN_WAIT_UNTIL(b->Stack(&me).size() == 2);
  EXPECT_EQ(b->Stack(&me).value(0).width, 170);

  // The end of one is the close of its connection.
  const int before = int(bChanged.size());
  a.reset();
  TOCSIN_WAIT_UNTIL(b->Stack(&me).size() == 1);
  EXPECT_GT(bChanged.size(), before);
  EXPECT_EQ(me, 0);
}

TEST(Instance, NewMonitorTakesTheLowestFreeNumberFromTwo) {
  support::TempHome home;
  EXPECT_EQ(NewMonitorIniPath(), home.config() + "/tocsin-2.ini");
  ASSERT_TRUE(QDir().mkpath(home.config()));
  ASSERT_TRUE(support::WriteFile(home.config() + "/tocsin-2.ini", "[Tocsin]\n"));
  EXPECT_EQ(NewMonitorIniPath(), home.config() + "/tocsin-3.ini");
  // A monitor of tocsin-3.ini that has not saved yet holds the name as well.
  TInstance running(home.config() + "/tocsin-3.ini");
  ASSERT_EQ(running.TakeLock(), TInstance::Claim::Ours);
  EXPECT_EQ(NewMonitorIniPath(), home.config() + "/tocsin-4.ini");
  // A dangling link is a file: Save would write through it.
  ASSERT_TRUE(QFile::link(home.path() + "/nowhere", home.config() + "/tocsin-4.ini"));
  EXPECT_EQ(NewMonitorIniPath(), home.config() + "/tocsin-5.ini");
}

TEST(Instance, TheConfigOptionTakesAFileMadeAbsolute) {
  support::TempHome home;
  QString error;
  const QString saved = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(home.path()));
  EXPECT_EQ(ConfigOptionPath("servers/../router.ini", &error), home.path() + "/router.ini");
  EXPECT_EQ(ConfigOptionPath("", &error), std::nullopt);
  EXPECT_EQ(ConfigOptionPath(".", &error), std::nullopt);
  EXPECT_EQ(error, "'.' is a directory, not a settings file");
  ASSERT_TRUE(QDir::setCurrent(saved));
}

// A named file is read and written by the default file's rules; Save makes its missing directories 0700.
TEST(Instance, ANamedFilesDirectoryIsMadeAsTheDefaultOnes) {
  support::TempHome home;
  const QString ini = home.path() + "/servers/lan/router.ini";
  IniScope scope(ini);
  TMonitorSettings s;
  EXPECT_EQ(ReadStartupSettings(s), "Server Name");
  EXPECT_TRUE(s.NoAddress);
  EXPECT_FALSE(QDir(home.path() + "/servers").exists()) << "reading never creates the file's directory";
  ASSERT_TRUE(WriteSettings("192.0.2.9", "Router", 2, 30).ok());
  EXPECT_EQ(support::ReadFile(ini),
            "[Tocsin]\nServer Address=192.0.2.9\nServer Name=Router\nScreen Location=2\nFrequency=30\n");
  for (const QString& dir : {home.path() + "/servers", home.path() + "/servers/lan"})
    EXPECT_EQ(int(QFileInfo(dir).permissions() & 0x7077), 0x7000)  // owner rwx; group and others nothing
        << qPrintable(dir);
  EXPECT_FALSE(QFile::exists(home.config() + "/tocsin.ini"));
}

struct EntryCase {
  const char* name;
  QString ini;  // below the temporary home
  QString entry;
};

void PrintTo(const EntryCase& c, std::ostream* os) {
  *os << c.name;
}

class AutostartNames : public testing::TestWithParam<EntryCase> {};

TEST_P(AutostartNames, OneEntryPerSettingsFile) {
  support::TempHome home;
  const EntryCase& c = GetParam();
  QString want = c.entry;
  if (want.isEmpty()) {
    // The first 16 hex digits of the SHA-256 of the absolute path, worked out by another program.
    QProcess sha;
    sha.start("sha256sum", {});
    sha.write(QFile::encodeName(home.path() + c.ini));
    sha.closeWriteChannel();
    ASSERT_TRUE(sha.waitForFinished(10000));
    want = "tocsin-" + QString::fromLatin1(sha.readAllStandardOutput().left(16)) + ".desktop";
  }
  EXPECT_EQ(AutostartName(home.path() + c.ini), want);
}

INSTANTIATE_TEST_SUITE_P(
    Instance, AutostartNames,
    testing::Values(EntryCase{"TheDefaultFile", "/.config/tocsin.ini", "tocsin.desktop"},
                    EntryCase{"ANewMonitorsFile", "/.config/tocsin-2.ini", "tocsin-2.desktop"},
                    EntryCase{"ANewMonitorsFileOfTwoDigits", "/.config/tocsin-12.ini", "tocsin-12.desktop"},
                    EntryCase{"NumberOneIsNoNewMonitorsFile", "/.config/tocsin-1.ini", ""},
                    EntryCase{"ALeadingZeroIsNot", "/.config/tocsin-02.ini", ""},
                    EntryCase{"ANumberedFileElsewhere", "/servers/tocsin-2.ini", ""},
                    EntryCase{"AnyOtherFile", "/my servers/router.ini", ""}));

TEST(Instance, AnotherFilesEntryStartsTheProgramWithItAndTurningItOffRemovesOnlyThat) {
  support::TempHome home;
  ASSERT_TRUE(QDir().mkpath(home.config() + "/autostart"));
  const QString defaultEntry = home.config() + "/autostart/tocsin.desktop";
  ASSERT_TRUE(support::WriteFile(defaultEntry, AutostartEntry("/usr/bin/tocsin")));
  const QByteArray defaultBytes = support::ReadFile(defaultEntry);
  EXPECT_FALSE(defaultBytes.contains("--config"));

  IniScope ini(home.path() + "/my servers/router's.ini");
  ASSERT_TRUE(SetAutostart(true, "/usr/bin/tocsin").ok());
  EXPECT_TRUE(AutostartEnabled());
  const QByteArray entry = support::ReadFile(AutostartPath());
  EXPECT_TRUE(entry.contains("\nExec=\"/usr/bin/tocsin\" --config \"" + QFile::encodeName(home.path()) +
                             "/my servers/router's.ini\"\n"))
      << entry.constData();
  ASSERT_TRUE(SetAutostart(false, "/usr/bin/tocsin").ok());
  EXPECT_FALSE(QFile::exists(AutostartPath()));
  EXPECT_EQ(support::ReadFile(defaultEntry), defaultBytes);
}

}  // namespace
