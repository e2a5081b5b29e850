// The status window's hint, its notifications of a changed verdict, and start at login.
#include <sys/stat.h>
#include <unistd.h>

#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <cstring>

#include "Autostart.h"
#include "Notifier.h"
#include "Panel.h"
#include "Settings.h"
#include "forms_support.h"
#include "installrecord.h"

namespace {

using formstest::Forms;

// The parentheses are part of the pattern: wherever it is inserted, the time becomes a capture
// group and shifts the numbers of the groups after it.
const QString kTime = "(\\d\\d:\\d\\d:\\d\\d)";

// Runs checks one at a time by hand: check() sets the result and the cause, then calls
// PingServer(), so a test decides the whole sequence of verdicts. Tests must write the settings
// file before create().
class Status : public Forms {
 protected:
  // One check with this verdict and cause.
  void check(qint16 result, const QString& why) {
    probeResult = result;
    cause = why;
    ping->PingServer();
    // Stopped after each check so that no timed check comes between two steps of a test.
    ping->Timer1.stop();
  }
  void create() {
    Forms::create();
    // The hook reads the member at the time it is called, so a cause set by check() after the
    // forms were made still gets through.
    ping->setProbeCause([this] { return cause; });
  }
  // Opens the menu (its states are taken then) and closes it again.
  void openMenu() {
    ping->PopupMenu1->popup(QPoint(10, 10));
    ping->PopupMenu1->hide();
  }
  QString cause;
};

TEST_F(Status, HintTellsTheCauseTheTimeOfTheCheckAndSinceWhenTheVerdictHolds) {
  writeIni("[Tocsin]\nServer Address=192.0.2.1\nServer Name=x\n");
  create();
  EXPECT_EQ(ping->toolTip(), "Right mouse button for menu.");  // no check yet
  struct Step {
    qint16 result;
    bool noAddress;
    const char* cause;
    bool since;  // ", since" follows
    bool sinceMoves;
  };
  // Result 0 means an answer and 1 none. The time after "since" follows the verdict, not the
  // cause: from "No route to host" to "No answer within 10 seconds" it stays, because the result
  // is 1 both times. Before the first change there is no such time to show.
  const Step steps[] = {
      {0, false, "Answers (connection refused)", false, false},
      {0, false, "Answers (connected)", false, false},
      {1, false, "No route to host", true, true},  // the first change: since this check
      {1, false, "No answer within 10 seconds", true, false},
      {1, true, "No address set", true, false},
      {0, false, "Answers (connected)", true, true},
  };
  QString since;
  for (const Step& s : steps) {
    MonitorSettings.NoAddress = s.noAddress;
    // Without an address the hint must say "No address set"; the cause "unused" would show up in
    // it if the probe's text were taken.
    check(s.result, s.noAddress ? "unused" : s.cause);
    const QString hint = ping->toolTip();
    // Group 1 is the cause, group 2 the time of the check, and group 3 the optional time since
    // which the verdict holds.
    const auto m = QRegularExpression("^Right mouse button for menu\\.\\n(.*) \u2014 checked " + kTime +
                                      "(?:, since " + kTime + ")?$")
                       .match(hint);
    ASSERT_TRUE(m.hasMatch()) << hint.toStdString();
    EXPECT_EQ(m.captured(1), s.cause);
    EXPECT_EQ(m.hasCaptured(3), s.since) << hint.toStdString();
    if (s.sinceMoves) {
      // A changed verdict holds from the very check that found it, so both times are equal. The
      // value is kept to compare with the steps that follow.
      EXPECT_EQ(m.captured(3), m.captured(2));
      since = m.captured(3);
    } else if (s.since) {
      EXPECT_EQ(m.captured(3), since);
    }
    for (QWidget* w : {static_cast<QWidget*>(ping->Panel1), static_cast<QWidget*>(ping->ServerSmiley),
                       static_cast<QWidget*>(ping->ServerName)})
      EXPECT_EQ(w->toolTip(), hint);
    // section('\n', 1) is everything after the first line, that is, the hint without the words
    // about the menu.
    EXPECT_EQ(ping->ServerSmiley->accessibleDescription(), hint.section('\n', 1));
    EXPECT_EQ(ping->StatusLine(), hint.section('\n', 1));
  }
}

// A private session bus of the project's own configuration (tests/support/session-bus), for the time of a
// test: nothing is activatable on it.
class Bus {
 public:
  // Starts command on the bus; it prints "address ADDRESS" first, then "ready".
  explicit Bus(const QStringList& command) {
    // An unset variable comes back as a null array, an empty one as an array that is not null. The
    // destructor uses that difference to put the environment back exactly.
    saved_ = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // With no address read, ok() is false, and the tests ask for it before they use the bus.
    if (support::FindProgram("dbus-daemon").isEmpty()) return;
    process_.start(support::SessionBusScript(), command);
    // Ends when nothing arrives for ten seconds or the process has gone. Output may come in
    // pieces, so the inner loop takes complete lines only.
    while (process_.waitForReadyRead(10000)) {
      while (process_.canReadLine()) {
        const QByteArray line = process_.readLine().trimmed();
        if (line.startsWith("address ")) address_ = line.mid(8);
        if (line == "ready") {
          // The environment is switched when the command reports ready, so code that connects
          // afterwards finds its service in place. This is why tests construct the Bus before
          // create().
          qputenv("DBUS_SESSION_BUS_ADDRESS", address_);
          return;
        }
      }
    }
    // Reached when "ready" did not come. An address may have been printed already, and clearing it
    // makes ok() tell the failure.
    address_.clear();
  }
  ~Bus() {
    // The end of its input is the sign for the command to finish, as with the cat used further
    // down. Only if that has not worked after five seconds is the process killed.
    process_.closeWriteChannel();
    if (!process_.waitForFinished(5000)) process_.kill();
    process_.waitForFinished(5000);
    saved_.isNull() ? qunsetenv("DBUS_SESSION_BUS_ADDRESS") : qputenv("DBUS_SESSION_BUS_ADDRESS", saved_);
  }
  bool ok() const { return !address_.isEmpty(); }
  // The Notify calls recorded so far.
  QStringList calls() {
    // Takes what has arrived since the last call and adds it to the list, so it can be polled in a
    // wait and the count only grows.
    while (process_.canReadLine()) {
      // Removes the newline alone. trimmed() would also eat a trailing tab, and with it an empty
      // last field, and splitting would give too few parts.
      const QString line = QString::fromUtf8(process_.readLine()).chopped(1);
      if (line.startsWith("notify ")) calls_ << line.mid(7);
    }
    return calls_;
  }
  QProcess& process() { return process_; }

 private:
  QProcess process_;
  QByteArray address_, saved_;
  QStringList calls_;
};

QStringList serverCommand() {
  return {NOTIFICATION_SERVER};
}

TEST_F(Status, NotificationsAreOffByDefaultAndOnceTurnedOnTellEachChangeOfVerdict) {
  const QByteArray edited =
      "; kept as it is\n[Tocsin]\nServer Address=192.0.2.1\nServer Name=Files\n\n[Other]\nk=v\n";
  writeIni(edited);
  Bus bus(serverCommand());
  TOCSIN_REQUIRE(bus.ok(), "dbus-daemon and the notification server");
  create();
  // Sets the verdict to sad while notifications are off; the id 1 awaited further down belongs to
  // the first change after they are turned on.
  check(1, "No route to host");  // sad at start, but off: no call
  check(0, "Answers (connected)");

  openMenu();
  ASSERT_TRUE(ping->Notify1->isEnabled());
  EXPECT_FALSE(ping->Notify1->isChecked());
  ping->Notify1->trigger();
  EXPECT_TRUE(ping->Notify1->isChecked());
  // The file is compared as a whole: the new key goes to the end of its own section, before the
  // blank line, and the comment and the other section stay as they were.
  EXPECT_EQ(readIni(),
            "; kept as it is\n[Tocsin]\nServer Address=192.0.2.1\nServer Name=Files\nNotify=1\n\n"
            "[Other]\nk=v\n");

  check(0, "Answers (connected)");  // no change
  check(1, "No answer within 10 seconds");
  // Waits for the id that the server returned, not just for the call: the next notification passes
  // it as replaces_id, and a change sent too early would still carry 0.
  TOCSIN_ASSERT_WAIT_UNTIL(ping->Notifier->LastId() == 1u);
  check(1, "No answer within 10 seconds");  // the verdict repeats
  check(0, "Answers (connection refused)");
  TOCSIN_ASSERT_WAIT_UNTIL(ping->Notifier->LastId() == 2u);
  check(1, "No route to host");
  TOCSIN_ASSERT_WAIT_UNTIL(bus.calls().size() == 3);
  const QStringList calls = bus.calls();
  // The second entry reads: replaces notification 1, urgency 1 (normal), with a 26x26 picture. Bad
  // news has urgency 2 (critical), and the third entry replaces 2 in turn.
  const struct {
    const char* head;  // replaces_id, urgency, image, summary
    const char* cause;
  } want[] = {{"0 2 26x26 Files is not answering", "No answer within 10 seconds"},
              {"1 1 26x26 Files answers again", "Answers (connection refused)"},
              {"2 2 26x26 Files is not answering", "No route to host"}};
  for (int i = 0; i < 3; ++i) {
    const QStringList parts = calls[i].split('\t');
    // The fields are the head, the body, the icon name and the desktop entry.
    ASSERT_EQ(parts.size(), 4) << calls[i].toStdString();
    EXPECT_EQ(parts[0], want[i].head);
    EXPECT_TRUE(
        QRegularExpression("^" + QRegularExpression::escape(want[i].cause) + " \u2014 checked " + kTime)
            .match(parts[1])
            .hasMatch())
        << parts[1].toStdString();
  }

  ping->Notify1->trigger();  // off again: written alone
  EXPECT_EQ(readIni(),
            "; kept as it is\n[Tocsin]\nServer Address=192.0.2.1\nServer Name=Files\nNotify=0\n\n"
            "[Other]\nk=v\n");
  // A change of verdict while switched off. It must add no call, which the count at the end
  // confirms.
  check(0, "Answers (connected)");
  // Setup's Save leaves the key alone.
  formstest::DialogScript dialog(setup.get(), ping.get());
  // The clicks are laid down before Setup1Click() opens the dialog that they work on.
  dialog.then([&] {
    setup->SaveButton->click();
    setup->ExitButton->click();
  });
  ping->Setup1Click();
  // Setup1Click() does not go through check(), so the timer has to be stopped here as well.
  ping->Timer1.stop();
  EXPECT_TRUE(readIni().contains("Notify=0\n"));
  // Once the third id is in, the calls made so far are complete, and a count of three means that
  // the change made while off was not sent.
  TOCSIN_ASSERT_WAIT_UNTIL(ping->Notifier->LastId() == 3u);
  EXPECT_EQ(bus.calls().size(), 3);
}

TEST_F(Status, SadFirstVerdictIsToldWhenNotificationsAreOn) {
  writeIni("[Tocsin]\nServer Address=192.0.2.1\nServer Name=x\nNotify=1\n");
  Bus bus(serverCommand());
  TOCSIN_REQUIRE(bus.ok(), "dbus-daemon and the notification server");
  create();
  check(1, "Network is unreachable");
  TOCSIN_ASSERT_WAIT_UNTIL(bus.calls().size() == 1);
  EXPECT_TRUE(
      bus.calls()[0].startsWith("0 2 26x26 x is not answering\tNetwork is unreachable \u2014 checked "));
}

// Installed from the media: the install record lists the menu item that starts this program (and the
// uninstall item, which runs it too, first).
TEST_F(Status, NotificationsNameTheStartingItemTheIconAndHowLongTheServerDidNotAnswer) {
  writeIni("[Tocsin]\nServer Address=192.0.2.1\nServer Name=Files\nNotify=1\n");
  const QString program = QCoreApplication::applicationFilePath();
  const QString apps = home.data() + "/applications/";
  ASSERT_TRUE(QDir().mkpath(apps));
  // Quoted because the program's path may hold blanks, which would otherwise split it into several
  // arguments in Exec.
  const QByteArray quoted = "\"" + QFile::encodeName(program) + "\"";
  ASSERT_TRUE(support::WriteFile(
      apps + "tocsin-Net-Uninstall_20Tocsin.desktop",
      "[Desktop Entry]\nType=Application\nName=Uninstall\nExec=" + quoted + " --uninstall\n"));
  ASSERT_TRUE(support::WriteFile(apps + "tocsin-Net-Tocsin.desktop",
                                 "[Desktop Entry]\nType=Application\nName=Tocsin\nExec=" + quoted + "\n"));
  installrecord::Record record;
  record.target = QFileInfo(program).path();
  record.program = program;
  // The uninstall item stands first on purpose: taking the first item that runs this program would
  // name the wrong one. The result expected below is the second file's name without ".desktop".
  record.menu = {apps + "tocsin-Net-Uninstall_20Tocsin.desktop", apps + "tocsin-Net-Tocsin.desktop"};
  // Written before create(), so that the record is there when the forms are made.
  ASSERT_TRUE(installrecord::Write(record).ok());

  Bus bus(serverCommand());
  TOCSIN_REQUIRE(bus.ok(), "dbus-daemon and the notification server");
  create();
  qint64 now = 0;
  // The clock is replaced so that hours pass without waiting; it reads now by reference, and each
  // step sets now before its check.
  ping->setClock([&] { return now; });
  // Durations are whole minutes, rounded down, from the last check that answered. 359999 - 240000
  // = 119999 ms gives 1 minute, though the first failure at 300000 is less than a minute back. The
  // last step is 7260000 ms after 419998, exactly 121 minutes; counted from the failure at 420000
  // it would be 120. With no earlier answer the count starts at the first check and says "at
  // least".
  const struct {
    qint64 at;  // ms on the test's clock when the check ends
    qint16 result;
    const char* tail;  // after "checked HH:mm:ss" in the body; nullptr: no notification
  } steps[] = {
      {0, 1, ""},                                         // a sad first verdict
      {239999, 0, "; no answer for at least 3 minutes"},  // from the first check, rounded down
      {240000, 0, nullptr},
      {300000, 1, ""},
      {359999, 0, "; no answer for 1 minute"},  // from 240000, the last check that answered
      {370000, 1, ""},
      {419998, 0, "; no answer for less than a minute"},
      {420000, 1, ""},
      {420000 + 2 * 3600000 + 59999, 1, nullptr},
      {419998 + 2 * 3600000 + 60000, 0, "; no answer for 121 minutes"},
  };
  int want = 0;
  for (const auto& step : steps) {
    now = step.at;
    check(step.result, step.result ? "No route to host" : "Answers (connected)");
    // Nothing to wait for here. A call sent by mistake would make the count too high for the next
    // step's wait or for the final comparison.
    if (!step.tail) continue;
    ++want;
    TOCSIN_ASSERT_WAIT_UNTIL(bus.calls().size() == want);
    const QStringList parts = bus.calls().last().split('\t');
    ASSERT_EQ(parts.size(), 4) << bus.calls().last().toStdString();
    // The time is taken from the status line, as the checked time is wall-clock time and not the
    // test's own clock.
    const QString checked = ping->StatusLine().section(" \u2014 checked ", 1).left(8);
    // "since" is the checked time itself after a change: the body leaves it out, the hint keeps it.
    EXPECT_EQ(parts[1], (step.result ? "No route to host" : "Answers (connected)") +
                            QString(" \u2014 checked ") + checked + step.tail);
    // The first verdict is no change and has no "since", so the comparison starts with the second
    // notification.
    if (want > 1) EXPECT_EQ(ping->StatusLine().section(", since ", 1), checked);
    EXPECT_EQ(parts[2], "com.corvidmedia.Tocsin");
    EXPECT_EQ(parts[3], "tocsin-Net-Tocsin");
  }
  EXPECT_EQ(bus.calls().size(), want);
}

TEST(NotifierEntry, PackageOrInstallTreeGivesTheApplicationIdAndOtherwiseNone) {
  // A home of the test's own, so that an install record of the user running the tests cannot
  // supply an entry.
  support::TempHome home;
  QTemporaryDir root;
  ASSERT_TRUE(QDir().mkpath(root.path() + "/usr/bin"));
  ASSERT_TRUE(QDir().mkpath(root.path() + "/usr/share/applications"));
  ASSERT_TRUE(QDir().mkpath(root.path() + "/opt/tocsin/bin"));
  // mkpath makes a directory under the entry's file name, so a test for mere existence would be
  // fooled.
  ASSERT_TRUE(QDir().mkpath(root.path() + "/opt/tocsin/share/applications/com.corvidmedia.Tocsin.desktop"));
  ASSERT_TRUE(support::WriteFile(root.path() + "/usr/share/applications/com.corvidmedia.Tocsin.desktop",
                                 "[Desktop Entry]\n"));
  const struct {
    const char* program;
    const char* entry;
  } cases[] = {
      {"/usr/bin/tocsin", "com.corvidmedia.Tocsin"},
      {"/usr/lib/tocsin", ""},         // not in bin: the entry beside it does not start it
      {"/opt/tocsin/bin/tocsin", ""},  // a directory of that name is no entry
      {"/home/ann/Tocsin.exe", ""},    // no record of an install either
  };
  // The entry is looked for at ../share/applications as seen from a bin directory: /usr/bin/tocsin
  // leads to /usr/share/applications.
  for (const auto& c : cases)
    EXPECT_EQ(TNotifier::DesktopEntryFor(root.path() + c.program).toStdString(), c.entry) << c.program;
}

// A monitor of a file that the command line named tells its server apart by the address.
TEST_F(Status, AMonitorOfANamedFileGivesTheAddressInItsNameAndNotifications) {
  const QString ini = home.path() + "/servers/router.ini";
  ASSERT_TRUE(QDir().mkpath(home.path() + "/servers"));
  ASSERT_TRUE(support::WriteFile(ini, "[Tocsin]\nServer Address=192.0.2.7\nServer Name=Router\nNotify=1\n"));
  writeIni("[Tocsin]\nServer Address=192.0.2.1\nServer Name=Default\n");
  SetIniPath(ini);
  Bus bus(serverCommand());
  if (bus.ok()) create();
  // The path is global to the process, so it is set back before the checks that can end the test
  // early; otherwise later tests would use this file.
  SetIniPath({});
  TOCSIN_REQUIRE(bus.ok(), "dbus-run-session and the notification server");
  // Asked anew at each use, because the accessible name changes with the verdict, from "Checking"
  // to "Server answers".
  auto name = [&] { return QAccessible::queryAccessibleInterface(ping.get())->text(QAccessible::Name); };
  EXPECT_EQ(name(), "Tocsin: Router (192.0.2.7), Checking");
  EXPECT_EQ(ping->windowTitle(), "Tocsin Status");
  const QLabel* settings = about->findChild<QLabel*>("Label3");
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->text(), "Settings: ~/servers/router.ini") << "the About box names the file";
  // Set again for the checks, whose notifications must carry the address that a named file adds to
  // the server's name.
  SetIniPath(ini);
  check(1, "No route to host");
  TOCSIN_ASSERT_WAIT_UNTIL(ping->Notifier->LastId() == 1u);  // the next one replaces it
  check(0, "Answers (connected)");
  SetIniPath({});
  TOCSIN_ASSERT_WAIT_UNTIL(bus.calls().size() == 2);
  EXPECT_TRUE(bus.calls()[0].startsWith("0 2 26x26 Router (192.0.2.7) is not answering\t"))
      << bus.calls()[0].toStdString();
  EXPECT_TRUE(bus.calls()[1].startsWith("1 1 26x26 Router (192.0.2.7) answers again\t"))
      << bus.calls()[1].toStdString();
  EXPECT_EQ(name(), "Tocsin: Router (192.0.2.7), Server answers");
}

TEST_F(Status, WithoutBusOrServiceTheItemIsDisabledWithAHintAndChecksGoOn) {
  writeIni("[Tocsin]\nServer Address=192.0.2.1\nServer Name=x\nNotify=1\n");
  {
    const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // An address with no usable transport, so connecting to the session bus fails without touching
    // the real one.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    create();
    openMenu();
    EXPECT_FALSE(ping->Notify1->isEnabled());
    EXPECT_EQ(ping->Notify1->toolTip(), "No session bus: desktop notifications cannot be sent.");
    EXPECT_TRUE(ping->PopupMenu1->toolTipsVisible());
    check(1, "No route to host");
    EXPECT_EQ(ping->ServerSmiley->Mood(), TSmiley::smSad);
    check(0, "Answers (connected)");
    EXPECT_EQ(ping->ServerSmiley->Mood(), TSmiley::smHappy);
    // check() has stopped the timer, but its interval shows that checks are still scheduled.
    EXPECT_TRUE(ping->Timer1.interval() > 0);
    saved.isNull() ? qunsetenv("DBUS_SESSION_BUS_ADDRESS") : qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
    // Called by hand to take down the first set of forms, so that create() below can build a
    // second one against the other bus. gtest calls it again at the end, so it has to stand a
    // second call.
    TearDown();
  }
  // A bus on which nobody serves notifications.
  Bus bus({"sh", "-c", "echo address $DBUS_SESSION_BUS_ADDRESS; echo ready; exec cat >/dev/null"});
  TOCSIN_REQUIRE(bus.ok(), "dbus-daemon");
  create();
  openMenu();
  EXPECT_FALSE(ping->Notify1->isEnabled());
  // A different hint from the one above: here the bus can be reached, but nobody on it owns the
  // notification service.
  EXPECT_EQ(ping->Notify1->toolTip(), "No notification service on the session bus.");
  check(1, "No route to host");
  EXPECT_EQ(ping->ServerSmiley->Mood(), TSmiley::smSad);
}

// Start at login, against the user's and a system autostart directory of the test's own.
class Login : public Status {
 protected:
  void SetUp() override {
    Status::SetUp();
    savedDirs_ = qgetenv("XDG_CONFIG_DIRS");
    // Replaces the system-wide list, so that an autostart entry installed on this machine cannot
    // change a result.
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(home.path() + "/etc-xdg"));
  }
  void TearDown() override {
    Status::TearDown();
    savedDirs_.isNull() ? qunsetenv("XDG_CONFIG_DIRS") : qputenv("XDG_CONFIG_DIRS", savedDirs_);
  }
  QByteArray read(const QString& path) {
    QFile f(path);
    // A missing file reads as empty, the same as an empty one; tests that need the difference ask
    // QFileInfo::exists.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  void put(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // In a helper, ASSERT leaves the helper alone: the failure is recorded, but the calling test
    // goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // desktop-file-validate's verdict on the entry: empty when it passes.
  QString invalid(const QString& path) {
    const QString validate = support::FindProgram("desktop-file-validate");
    // A missing tool is returned as text, so the comparison with an empty string fails instead of
    // passing without a check.
    if (validate.isEmpty()) return "missing prerequisite: desktop-file-validate";
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(validate, {path});
    p.waitForFinished(30000);
    const QString out = QString::fromUtf8(p.readAll());
    // Output counts as a failure even with exit code 0, so warnings are caught too.
    return p.exitCode() == 0 && out.trimmed().isEmpty()
               ? QString()
               : out + " (exit " + QString::number(p.exitCode()) + ")";
  }
  QString user() const { return home.config() + "/autostart/tocsin.desktop"; }
  QString system() const { return home.path() + "/etc-xdg/autostart/tocsin.desktop"; }
  QByteArray savedDirs_;
};

TEST_F(Login, OnOffAndOnAgainWriteAndRemoveTheUsersEntry) {
  create();
  EXPECT_EQ(AutostartPath(), user());
  openMenu();
  EXPECT_FALSE(ping->Login1->isChecked());
  ping->Login1->trigger();
  EXPECT_TRUE(ping->Login1->isChecked());
  const QByteArray entry = read(user());
  // Compared byte by byte. The path is quoted in Exec, which is a command line, but plain in
  // TryExec, which is a single path.
  EXPECT_EQ(entry,
            "[Desktop Entry]\nType=Application\nName=Tocsin\n"
            "Comment=Shows at a glance whether a network server answers\nExec=\"" +
                QFile::encodeName(QCoreApplication::applicationFilePath()) +
                "\"\nTryExec=" + QFile::encodeName(QCoreApplication::applicationFilePath()) +
                "\nIcon=com.corvidmedia.Tocsin\nX-GNOME-Autostart-enabled=true\n");
  EXPECT_EQ(invalid(user()), QString());
  EXPECT_TRUE(AutostartEnabled());

  ping->Login1->trigger();
  EXPECT_FALSE(ping->Login1->isChecked());
  EXPECT_FALSE(QFileInfo::exists(user()));
  // Turning it off removes the entry but leaves the directory, which other programs' entries may
  // share.
  EXPECT_TRUE(QDir(home.config() + "/autostart").exists());
  ping->Login1->trigger();
  EXPECT_EQ(read(user()), entry);
  // The tick is taken from the files each time the menu opens, so this confirms the entry and not
  // just the state left by the click.
  openMenu();
  EXPECT_TRUE(ping->Login1->isChecked());
}

// systemd's reader of autostart entries takes the entry while its program is there (TryExec names it, a path
// with a space unquoted) and not once the program has gone, removed by its uninstall or the package manager.
TEST_F(Login, AProgramThatHasGoneIsNotStartedAtLogin) {
  const QString generator = "/usr/lib/systemd/user-generators/systemd-xdg-autostart-generator";
  TOCSIN_REQUIRE(QFileInfo(generator).isExecutable(), "systemd-xdg-autostart-generator (systemd)");
  // A directory name that the entry must escape.
  const QString program = home.path() + "/with space/tocsin";
  put(program, "#!/bin/sh\n");
  // TryExec asks for an executable file; without the permission the entry would be passed over
  // from the start.
  ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  ASSERT_TRUE(SetAutostart(true, program).ok());
  // Runs the generator and lists the units it made. systemd passes a generator three output
  // directories (normal, early and late), and the same one is given for them here, so one listing
  // covers everything. It is emptied first, or the unit of the first run would still be seen in
  // the second.
  auto units = [&] {
    QDir out(home.path() + "/units");
    out.removeRecursively();
    QDir().mkpath(out.path());
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(generator, {out.path(), out.path(), out.path()});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    return out.entryList(QDir::Files);
  };
  EXPECT_EQ(units(), QStringList{"app-tocsin@autostart.service"});
  // The entry itself stays in place; with the program gone, TryExec alone must keep it from
  // becoming a unit.
  ASSERT_TRUE(QFile::remove(program));
  EXPECT_EQ(units(), QStringList{});
}

TEST_F(Login, HiddenEntryIsOffAndASystemEntryIsHiddenByTheUsers) {
  put(user(), "[Desktop Entry]\nType=Application\nName=Tocsin\nExec=tocsin\nHidden=true\n");
  EXPECT_FALSE(AutostartEnabled());
  QFile::remove(user());
  put(system(), "[Desktop Entry]\nType=Application\nName=Tocsin\nExec=tocsin\n");
  create();
  openMenu();
  EXPECT_TRUE(ping->Login1->isChecked());  // the system's entry is in effect
  ping->Login1->trigger();
  EXPECT_FALSE(ping->Login1->isChecked());
  // The system's entry is not the user's to delete, so turning it off writes a user's entry of the
  // same name with Hidden=true, which takes precedence.
  EXPECT_TRUE(read(user()).contains("\nHidden=true\n"));
  EXPECT_EQ(invalid(user()), QString());
  EXPECT_TRUE(QFileInfo::exists(system()));  // never touched
  ping->Login1->trigger();
  EXPECT_TRUE(ping->Login1->isChecked());
  // Turning it on again must drop the key, or the user's entry would go on hiding itself.
  EXPECT_FALSE(read(user()).contains("Hidden"));
}

// Hidden is read as a desktop entry's key: case-sensitive, of the [Desktop Entry] group only, "true" only.
TEST_F(Login, HiddenIsTheDesktopEntrysKey) {
  // Blanks around "=" and after the value are ignored, so "Hidden = true " hides the entry. Of a
  // key given twice the first counts: true followed by false is still hidden.
  const struct {
    const char* entry;
    bool enabled;
  } cases[] = {
      {"[Desktop Entry]\nExec=tocsin\nHidden = true \n", false},
      {"# c\n[Desktop Entry]\nHidden=true\nHidden=false\n", false},
      {"[Desktop Entry]\nExec=tocsin\nhidden=true\n", true},
      {"[desktop entry]\nExec=tocsin\nHidden=true\n", true},
      {"[Desktop Entry]\nExec=tocsin\n[Desktop Action Off]\nHidden=true\n", true},
      {"[Desktop Entry]\nExec=tocsin\nHidden=True\n", true},
      {"[Desktop Entry]\nExec=tocsin\nHidden=false\n", true},
  };
  for (const auto& c : cases) {
    put(user(), c.entry);
    EXPECT_EQ(AutostartEnabled(), c.enabled) << c.entry;
  }
}

// Root writes through a directory's permission bits: as root the test runs itself again in a mount
// namespace of its own, where the directory is a read-only bind mount.
TEST_F(Login, ReadOnlyAutostartDirectoryGivesTheBoxWithItsCause) {
  QString config = home.config();
  // True in the inner run that the root branch below starts. It takes over the outer run's
  // directory, already mounted read-only, instead of preparing one.
  if (qEnvironmentVariableIsSet("TOCSIN_READ_ONLY_CONFIG")) {
    config = qEnvironmentVariable("TOCSIN_READ_ONLY_CONFIG");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
  } else {
    ASSERT_TRUE(QDir().mkpath(config + "/autostart"));
    if (geteuid() == 0) {
      const QString unshare = support::FindProgram("unshare");
      TOCSIN_REQUIRE(!unshare.isEmpty(), "unshare (util-linux)");
      QProcess p;
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert("TOCSIN_READ_ONLY_CONFIG", config);
      p.setProcessEnvironment(env);
      p.setProcessChannelMode(QProcess::MergedChannels);
      // With sh -c, the argument after the script is $0, so $1 is the directory and $2 this test
      // program. The bind mount has to exist before it can be remounted read-only, and -m keeps
      // both mounts inside the new namespace.
      p.start(unshare, {"-m", "sh", "-c",
                        "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && exec \"$2\" "
                        "--gtest_filter=Login.ReadOnlyAutostartDirectoryGivesTheBoxWithItsCause",
                        "sh", config + "/autostart", QCoreApplication::applicationFilePath()});
      ASSERT_TRUE(p.waitForFinished(60000));
      const QString out = QString::fromUtf8(p.readAll());
      EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
      // Exit code 0 is not enough: gtest also returns it when the test was skipped or the filter
      // matched nothing.
      EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
      return;
    }
    // 0500 lets the owner list and enter the directory but not create files in it.
    ASSERT_EQ(chmod(QFile::encodeName(config + "/autostart").constData(), 0500), 0);
  }
  create();
  ping->Login1->trigger();
  EXPECT_FALSE(ping->Login1->isChecked());
  ASSERT_EQ(boxes.shown().size(), size_t(1));
  // The system's reason differs by route: the read-only mount gives root EROFS, the missing write
  // permission gives others EACCES.
  const QString cause = QString::fromLocal8Bit(std::strerror(geteuid() == 0 ? EROFS : EACCES));
  EXPECT_EQ(boxes.shown()[0].text, "Unable to write to " + config + "/autostart/tocsin.desktop.\n" + cause);
  EXPECT_EQ(boxes.shown()[0].caption, "Tocsin");
  EXPECT_EQ(boxes.shown()[0].icon, msgbox::Icon::Critical);
  EXPECT_FALSE(QFileInfo::exists(config + "/autostart/tocsin.desktop"));
}

// The start-at-login entry of a program whose path holds blanks, quotes and a backslash: valid, and gio
// starts exactly that program with no argument. A path with "%" or a control character gets no entry.
TEST(LoginEntry, ValidAndLaunchedForBlanksQuotesAndBackslashes) {
  TOCSIN_REQUIRE(!support::FindProgram("gio").isEmpty(), "gio (libglib2.0-bin) to launch a desktop entry");
  TOCSIN_REQUIRE(!support::FindProgram("desktop-file-validate").isEmpty(), "desktop-file-validate");
  support::TempHome home;
  for (const QString& name :
       {QStringLiteral("with space"), QStringLiteral("say \"hi\" 'there'"), QStringLiteral("back\\slash")}) {
    SCOPED_TRACE(name.toStdString());
    const QString dir = home.path() + "/" + name;
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString program = dir + "/Tocsin.exe", out = home.path() + "/ran";
    // Removes the result of the previous name, or the wait below would end at once on the old
    // file.
    QFile::remove(out);
    ASSERT_TRUE(support::WriteFile(program,
                                   "#!/bin/sh\nprintf '%s %s' \"$#\" \"$0\" > \"$HOME/ran.tmp\" && mv "
                                   "\"$HOME/ran.tmp\" \"$HOME/ran\"\n"));
    ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(SetAutostart(true, program).ok());
    QProcess validate;
    validate.start("desktop-file-validate", {AutostartPath()});
    ASSERT_TRUE(validate.waitForFinished(30000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().toStdString();
    QProcess gio;
    gio.start("gio", {"launch", AutostartPath()});
    ASSERT_TRUE(gio.waitForFinished(30000));
    EXPECT_EQ(gio.exitCode(), 0) << gio.readAllStandardError().toStdString();
    // gio may return before the launched program has run, so the test waits for the file.
    TOCSIN_WAIT_UNTIL_MS(QFile::exists(out), 10000);
    // "0 " means no arguments: a path split at a blank would give another count or another
    // program.
    EXPECT_EQ(support::ReadFile(out), ("0 " + program).toUtf8());
  }
  // Both ways in must refuse: AutostartUnavailable() gives a reason, and SetAutostart() fails even
  // when called without asking first.
  for (const QString& name : {QStringLiteral("100%"), QStringLiteral("two\nlines")}) {
    const QString program = home.path() + "/" + name + "/Tocsin.exe";
    EXPECT_FALSE(AutostartUnavailable(program).isEmpty());
    EXPECT_FALSE(SetAutostart(true, program).ok());
  }
  // The counterpart: an ordinary path gives no reason, though no such program exists, so the
  // path's characters decide here.
  EXPECT_TRUE(AutostartUnavailable(home.path() + "/plain/Tocsin.exe").isEmpty());
}

}  // namespace
