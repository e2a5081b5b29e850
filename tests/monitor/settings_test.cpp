/*
 * Checks where the settings file is looked for, how its values are read, and what a save leaves on
 * disk. The read tests put raw bytes at IniPath() and compare the start-up reader with the
 * dialog's reader, which share a file but differ in some defaults and in how they narrow numbers.
 * The write tests go through WriteSettings() and compare the whole file byte by byte, including
 * after refused and killed saves. IniPath() follows the environment, so the temporary home and any
 * XDG_CONFIG_HOME override must be in place before a test reads or writes.
 */
#include "Settings.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <functional>

#include "Config.h"
#include "support.h"

namespace {

// Replaces the whole file, so nothing of the previous case remains. The bytes go out unconverted,
// which lets a case hold CRLF line ends or invalid UTF-8. The directory must already exist. A
// failed ASSERT here leaves only this helper; the calling test continues.
void writeIni(const QByteArray& bytes) {
  QFile f(IniPath());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

// An empty or relative XDG_CONFIG_HOME counts as unset; only an absolute path is used.
TEST(SettingsPath, XdgConfigHomeOrTheDefault) {
  support::TempHome home;
  struct Case {
    std::optional<QByteArray> xdg;
    QString want;
  };
  const QString fallback = home.path() + "/.config/tocsin.ini";
  const Case cases[] = {
      {std::nullopt, fallback},
      {QByteArray(""), fallback},
      {QByteArray("relative/conf"), fallback},
      {QByteArray("/srv/conf"), "/srv/conf/tocsin.ini"},
  };
  for (const auto& c : cases) {
    // Made anew for each case, so one case's value does not outlive its pass through the loop;
    // nullopt stands for an unset variable.
    support::EnvVar xdg("XDG_CONFIG_HOME", c.xdg);
    EXPECT_EQ(IniPath(), c.want) << (c.xdg ? c.xdg->toStdString() : "<unset>");
  }
}

// The start-up reader takes Notify from the same read as the four keys, by ReadNotifySetting()'s rule.
TEST(SettingsRead, StartupReadsNotifyWithTheOtherKeys) {
  support::TempHome home;
  struct Case {
    const char* file;
    bool want;
  };
  // Only the number 1, decimal or hexadecimal, turns Notify on; 2 and "yes" do not. The key's case
  // and the spaces around the value do not matter, but the section does: Notify=1 under [Other] is
  // ignored.
  const Case cases[] = {
      {"[Tocsin]\nNotify=1\nFrequency=30\n", true},
      {"[Tocsin]\nFrequency=30\nnotify = 0x1 \n", true},
      {"[Tocsin]\nFrequency=30\nNotify=2\n", false},
      {"[Tocsin]\nFrequency=30\nNotify=yes\n", false},
      {"[Tocsin]\nFrequency=30\n[Other]\nNotify=1\n", false},
      {"[Tocsin]\nFrequency=30\n", false},
  };
  for (const Case& c : cases) {
    writeIni(c.file);
    TMonitorSettings s;
    // Starts as the opposite of the expected value, so a reader that never sets it fails in either
    // direction.
    bool notify = !c.want;
    ReadStartupSettings(s, &notify);
    EXPECT_EQ(notify, c.want) << c.file;
    EXPECT_EQ(ReadNotifySetting(), c.want) << c.file;
    EXPECT_EQ(s.Frequency, 30) << c.file;
  }
}

// The two readers fall back differently: start-up gives the no-address text and 60, the dialog the
// blank address and 10.
TEST(SettingsRead, NoFileGivesEachReadersDefaultsAndCreatesNothing) {
  support::TempHome home;
  support::EnvVar xdg("XDG_CONFIG_HOME", (home.path() + "/not-yet").toUtf8());
  TMonitorSettings s;
  // These are deliberately not the defaults, so the checks below prove that the reader overwrites
  // both fields.
  s.ServerAddress = "stale";
  s.NoAddress = false;
  EXPECT_EQ(ReadStartupSettings(s), "Server Name");
  EXPECT_EQ(s.ServerAddress, NoAddressText);
  EXPECT_TRUE(s.NoAddress);
  EXPECT_EQ(s.ScreenLocation, 4);
  EXPECT_EQ(s.Frequency, 60);

  const DialogSettings d = ReadDialogSettings();
  EXPECT_EQ(d.address, "000.000.000.000");
  EXPECT_EQ(d.name, "Server Name");
  EXPECT_EQ(d.corner, 4);
  EXPECT_EQ(d.interval, 10);
  // Reading must not create even the directory; that is left to a save.
  EXPECT_FALSE(QFileInfo::exists(home.path() + "/not-yet"));
}

TEST(SettingsRead, FrequencyAndCornerClamps) {
  support::TempHome home;
  struct Case {
    const char* stored;  // nullptr: no key
    int startup;
    int dialog;
  };
  // Start-up keeps the low 16 bits before clamping, the dialog clamps the 32-bit number: 65546 -
  // 65536 = 10 for the first, 3600 for the second. 0xFFFFFFFF is -1 as a signed number and ends at
  // the lower bound, 10. Text that is no number, or an empty value, acts like a missing key: 60
  // and 10.
  const Case frequencies[] = {
      {"5", 10, 10},       {"9000", 3600, 3600}, {"0x3C", 60, 60}, {"sixty", 60, 10},      {nullptr, 60, 10},
      {"65546", 10, 3600},  // 2^16 + 10: its low 16 bits are 10, as a 32-bit number it is too large
      {"10", 10, 10},      {"3600", 3600, 3600}, {"-5", 10, 10},   {"0xFFFFFFFF", 10, 10}, {"", 60, 10},
  };
  for (const auto& c : frequencies) {
    writeIni(c.stored ? QByteArray("[Tocsin]\nFrequency=") + c.stored + "\n" : QByteArray("[Tocsin]\n"));
    TMonitorSettings s;
    ReadStartupSettings(s);
    EXPECT_EQ(s.Frequency, c.startup) << "Frequency=" << (c.stored ? c.stored : "<missing>");
    EXPECT_EQ(ReadDialogSettings().interval, c.dialog) << "Frequency=" << (c.stored ? c.stored : "<missing>");
  }
  // A corner outside 1 to 4 becomes 4 instead of the nearest bound, so 0 and -3 give 4, not 1.
  // 65538 - 65536 = 2 is a valid corner in both readers.
  const Case corners[] = {
      {"0", 4, 4}, {"-3", 4, 4}, {"7", 4, 4}, {"2", 2, 2},     {"1", 1, 1},
      {"3", 3, 3}, {"4", 4, 4},  {"x", 4, 4}, {"65538", 2, 2},  // low 16 bits in both readers
  };
  for (const auto& c : corners) {
    writeIni(QByteArray("[Tocsin]\nScreen Location=") + c.stored + "\n");
    TMonitorSettings s;
    ReadStartupSettings(s);
    EXPECT_EQ(s.ScreenLocation, c.startup) << "Screen Location=" << c.stored;
    EXPECT_EQ(ReadDialogSettings().corner, c.dialog) << "Screen Location=" << c.stored;
  }
}

TEST(SettingsRead, AddressAndNameTexts) {
  support::TempHome home;
  struct Case {
    QByteArray file;
    QString address;  // start-up reader
    bool noAddress;
    QString name;
  };
  // A lone BD byte, which is not valid UTF-8, and the UTF-8 pair C2 BD must give the same
  // character; the E9 in the last case is read as Latin-1 too. That case also shows that section
  // and key names ignore case, and that an empty stored address stays empty without setting
  // NoAddress.
  const Case cases[] = {
      // A stored blank address is an address like any other at start-up.
      {"[Tocsin]\nServer Address=000.000.000.000\nServer Name=\n", "000.000.000.000", false, ""},
      {"[Tocsin]\nServer Address=192.0.2.10\nServer Name=Main file server\n", "192.0.2.10", false,
       "Main file server"},
      // The no-address text is compared as text, whichever encoding stored it.
      {"[Tocsin]\nServer Address=\xBDNO ADDRESS\xBD\n", NoAddressText, true, "Server Name"},
      {"[Tocsin]\nServer Address=\xC2\xBDNO ADDRESS\xC2\xBD\n", NoAddressText, true, "Server Name"},
      {"[tocsin]\nserver address=\nSERVER NAME=Caf\xE9\n", "", false, QStringLiteral("Caf\u00E9")},
  };
  for (const auto& c : cases) {
    writeIni(c.file);
    TMonitorSettings s;
    // The start-up reader hands the name back as its result and must leave this field alone; the
    // marker text shows whether it did.
    s.ServerNameText = "untouched";
    EXPECT_EQ(ReadStartupSettings(s), c.name) << c.file.toStdString();
    EXPECT_EQ(s.ServerAddress, c.address) << c.file.toStdString();
    EXPECT_EQ(s.NoAddress, c.noAddress) << c.file.toStdString();
    EXPECT_EQ(s.ServerNameText, "untouched");
    const DialogSettings d = ReadDialogSettings();
    EXPECT_EQ(d.name, c.name) << c.file.toStdString();
    EXPECT_EQ(d.address, c.noAddress ? NoAddressText : c.address) << c.file.toStdString();
  }
}

// The limit counts code points, not bytes or UTF-16 units. With 254 letters and one emoji the
// result is 256 QChars long, because the surrogate pair counts once and must not be split; 255
// emoji take 510 QChars.
TEST(SettingsRead, LongValuesCutAt255CodePoints) {
  support::TempHome home;
  struct Case {
    const char* what;
    QString stored;
    QString want;
  };
  const QString emoji = QString::fromUcs4(U"\U0001F600");
  const Case cases[] = {
      {"ASCII", QString(300, 'a'), QString(255, 'a')},
      {"two-byte", QString(300, QChar(0xE9)), QString(255, QChar(0xE9))},
      {"surrogate pair as the 255th", QString(254, 'x') + emoji + "yz", QString(254, 'x') + emoji},
      {"surrogate pairs only", QString(emoji).repeated(300), QString(emoji).repeated(255)},
  };
  for (const auto& c : cases) {
    const QByteArray v = c.stored.toUtf8();
    writeIni("[Tocsin]\nServer Address=" + v + "\nServer Name=" + v + "\n");
    TMonitorSettings s;
    EXPECT_EQ(ReadStartupSettings(s), c.want) << c.what;
    EXPECT_EQ(s.ServerAddress, c.want) << c.what;
    const DialogSettings d = ReadDialogSettings();
    EXPECT_EQ(d.address, c.want) << c.what;
    EXPECT_EQ(d.name, c.want) << c.what;
  }
}

TEST(SettingsWrite, FromScratchInKeyOrderValuesUnclamped) {
  support::TempHome home;
  // Neither "fresh" nor "conf" exists yet, so the save has to make both levels.
  support::EnvVar xdg("XDG_CONFIG_HOME", (home.path() + "/fresh/conf").toUtf8());
  ASSERT_TRUE(WriteSettings("192.0.2.10", "Main file server", 4, 60).ok());
  EXPECT_EQ(support::ReadFile(IniPath()),
            QByteArray("[Tocsin]\nServer Address=192.0.2.10\nServer Name=Main file server\n"
                       "Screen Location=4\nFrequency=60\n"));
  struct stat st;
  ASSERT_EQ(stat(QFile::encodeName(home.path() + "/fresh/conf").constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A save stores numbers as given, -3 and 9000, and keeps an address of two spaces. The limits
  // apply on reading, which is why the dialog then gets 4 and 3600.
  ASSERT_TRUE(WriteSettings("  ", "", -3, 9000).ok());
  EXPECT_EQ(support::ReadFile(IniPath()),
            QByteArray("[Tocsin]\nServer Address=  \nServer Name=\nScreen Location=-3\nFrequency=9000\n"));
  const DialogSettings d = ReadDialogSettings();
  EXPECT_EQ(d.name, "");
  EXPECT_EQ(d.corner, 4);
  EXPECT_EQ(d.interval, 3600);
}

// A key that is present changes in place, here Frequency; the missing ones are appended to the
// section in their usual order. The comment, the other section, the unknown key and the CRLF line
// ends must survive.
TEST(SettingsWrite, KeepsTheRestOfAnExistingFile) {
  support::TempHome home;
  writeIni("; mine\r\n[Other]\r\nA=1\r\n[Tocsin]\r\nFrequency=30\r\nExtra=keep\r\n");
  ASSERT_TRUE(WriteSettings("192.0.2.10", "Name", 2, 45).ok());
  EXPECT_EQ(support::ReadFile(IniPath()),
            QByteArray("; mine\r\n[Other]\r\nA=1\r\n[Tocsin]\r\nFrequency=45\r\nExtra=keep\r\n"
                       "Server Address=192.0.2.10\r\nServer Name=Name\r\n"
                       "Screen Location=2\r\n"));
}

TEST(SettingsWrite, LongPathIsNotCut) {
  support::TempHome home;
  QString dir = home.path();
  // Six levels of 51 characters each, slash included, add 306 to the path, while each single name
  // stays well under the usual limit of 255 bytes.
  for (int i = 0; i < 6; ++i) dir += "/" + QString(50, QChar('a' + i));
  support::EnvVar xdg("XDG_CONFIG_HOME", dir.toUtf8());
  ASSERT_GT(IniPath().size(), 300);
  EXPECT_EQ(IniPath(), dir + "/tocsin.ini");
  ASSERT_TRUE(WriteSettings("192.0.2.10", "Far", 1, 20).ok());
  EXPECT_TRUE(QFile::exists(dir + "/tocsin.ini"));
  TMonitorSettings s;
  EXPECT_EQ(ReadStartupSettings(s), "Far");
  EXPECT_EQ(s.ServerAddress, "192.0.2.10");
  EXPECT_EQ(s.ScreenLocation, 1);
  EXPECT_EQ(s.Frequency, 20);
}

TEST(SettingsWrite, RefusedWhenTheDirectoryCannotBeMade) {
  support::TempHome home;
  // An ordinary file stands where the path needs a directory, so creating "conf" below it fails
  // with the system's "Not a directory".
  QFile blocker(home.path() + "/blocker");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  support::EnvVar xdg("XDG_CONFIG_HOME", (home.path() + "/blocker/conf").toUtf8());
  const atomicfile::Result r = WriteSettings("192.0.2.10", "Name", 4, 60);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.message, "Not a directory");

  support::BoxRecorder boxes;
  ShowUnableToWrite(nullptr, IniPath(), atomicfile::MessageOf(r));
  // Has to be an ASSERT: the lines below index the first box.
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text,
            "Unable to write to " + home.path() + "/blocker/conf/tocsin.ini.\nNot a directory");
  EXPECT_EQ(boxes.shown()[0].caption, "Tocsin");
  EXPECT_EQ(boxes.shown()[0].icon, msgbox::Icon::Critical);
}

TEST(SettingsWrite, RefusedOnAReadOnlyFile) {
  support::TempHome home;
  const QByteArray old = "[Tocsin]\nServer Address=10.0.0.1\n";
  writeIni(old);
  // Only the file loses its write permission; its directory stays writable. The save must
  // therefore respect the file's own mode, even though replacing a file by rename needs no more
  // than a writable directory.
  ASSERT_EQ(chmod(QFile::encodeName(IniPath()).constData(), 0444), 0);
  const atomicfile::Result r = WriteSettings("192.0.2.10", "Name", 4, 60);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.message, "Permission denied");
  EXPECT_EQ(support::ReadFile(IniPath()), old);
}

// Save writes all four keys or none: a value that cannot be stored on its line stops it before any write.
TEST(SettingsWrite, AControlCharacterInAnyValueWritesNoKey) {
  support::TempHome home;
  const QByteArray old =
      "[Tocsin]\nServer Address=10.0.0.1\nServer Name=Old\nScreen Location=4\nFrequency=60\n";
  struct Case {
    const char* what;
    QString address, name;
  };
  // A line break would split the value over two lines, and the last case would even open a new
  // section. The tab, the escape and the C1 character would fit on one line, yet they are refused
  // as well.
  const Case cases[] = {
      {"line break after the name", "10.0.0.2", "Mail server\n"},
      {"carriage return in the name", "10.0.0.2", "Mail\rserver"},
      {"NUL in the name", "10.0.0.2", QString("Mail") + QChar(0) + "server"},
      {"tab in the name", "10.0.0.2", "Mail\tserver"},
      {"escape in the address", "10.0.0.2\x1b", "Mail server"},
      {"C1 control (NEL) in the name", "10.0.0.2", QStringLiteral("Mail\u0085server")},
      {"line break in the address", "10.0.0.2\n[Injected]", "Mail server"},
  };
  for (const Case& c : cases) {
    // Restored for every case, so that a write in one cannot affect the next. The corner and
    // interval passed below, 2 and 30, differ from the stored 4 and 60, so saving just the numbers
    // would show too.
    writeIni(old);
    const atomicfile::Result r = WriteSettings(c.address, c.name, 2, 30);
    EXPECT_FALSE(r.ok()) << c.what;
    EXPECT_FALSE(r.message.empty()) << c.what;
    EXPECT_EQ(support::ReadFile(IniPath()), old) << c.what;
  }
}

// A child saves over and over, alternating two sets of settings, and is killed at many points: the file
// always holds one whole set.
TEST(SettingsWrite, AKilledSaveLeavesAllOldOrAllNewValues) {
  support::TempHome home;
  struct Set {
    const char* address;
    const char* name;
    qint16 corner;
    qint32 interval;
  };
  // The sets differ in all four values and in length, so a mixture or a cut-off file matches
  // neither.
  const Set sets[2] = {{"10.0.0.1", "Old name", 1, 10},
                       {"192.0.2.200", "A new and much longer name", 4, 3600}};
  const auto bytesOf = [](const Set& s) {
    return QByteArray("[Tocsin]\nServer Address=") + s.address + "\nServer Name=" + s.name +
           "\nScreen Location=" + QByteArray::number(s.corner) +
           "\nFrequency=" + QByteArray::number(s.interval) + "\n";
  };
  // Puts a whole set in place first: a child killed before its first save must still leave valid
  // contents. The child begins with sets[1], so in the first round its first save already changes
  // the file.
  ASSERT_TRUE(WriteSettings(sets[0].address, sets[0].name, sets[0].corner, sets[0].interval).ok());
  ASSERT_EQ(support::ReadFile(IniPath()), bytesOf(sets[0]));
  int mixed = 0;
  for (int round = 0; round < 200; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child never leaves this loop, so it cannot return into the test framework and run the
    // rest of the tests a second time; only the signal ends it.
    if (child == 0) {
      for (unsigned i = 1;; ++i) {
        const Set& s = sets[i % 2];
        WriteSettings(s.address, s.name, s.corner, s.interval);
      }
    }
    // The delay runs from 200 to 6199 microseconds: round 1 waits 597, round 16 waits 200 + 6352 %
    // 6000 = 552. As 397 and 6000 share no factor, the 200 rounds have 200 different delays.
    usleep(useconds_t(200 + (round * 397) % 6000));  // spread over the phases of a save
    kill(child, SIGKILL);
    int status = 0;
    // Waiting for the child before reading makes sure that no save is still running when the file
    // is compared.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const QByteArray now = support::ReadFile(IniPath());
    if (now != bytesOf(sets[0]) && now != bytesOf(sets[1])) {
      ++mixed;
      ADD_FAILURE() << "round " << round << ": " << now.toStdString();
      if (mixed > 3) break;
    }
  }
}

// A named pipe would block the reader before any window appeared; a directory cannot be replaced.
TEST(SettingsPath, APipeOrADirectoryReadsAsNoFileAndSaveIsRefusedWithItsCause) {
  support::TempHome home;
  const QByteArray path = QFile::encodeName(IniPath());
  struct Case {
    const char* what;
    // A std::function because the makers capture the path; the check below captures nothing, so a
    // plain function pointer is enough.
    std::function<bool()> make;
    bool (*still)(mode_t);
    const char* cause;
  };
  const Case cases[] = {
      {"named pipe", [&] { return mkfifo(path.constData(), 0600) == 0; },
       [](mode_t m) { return S_ISFIFO(m); }, "Not a regular file"},
      {"directory", [&] { return mkdir(path.constData(), 0700) == 0; }, [](mode_t m) { return S_ISDIR(m); },
       "Is a directory"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.make()) << c.what << ": " << strerror(errno);
    TMonitorSettings s;
    EXPECT_EQ(ReadStartupSettings(s), "Server Name") << c.what;
    EXPECT_TRUE(s.NoAddress) << c.what;
    EXPECT_EQ(s.Frequency, 60) << c.what;
    EXPECT_EQ(ReadDialogSettings().address, BlankAddress) << c.what;
    const atomicfile::Result r = WriteSettings("192.0.2.10", "Name", 4, 60);
    EXPECT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.message, c.cause) << c.what;
    struct stat st;
    // A refused save must leave the pipe or directory itself in place; lstat() looks at the entry
    // without following a link.
    ASSERT_EQ(lstat(path.constData(), &st), 0);
    EXPECT_TRUE(c.still(st.st_mode)) << c.what;
    // remove() takes away a pipe as well as an empty directory, which frees the path for the next
    // case.
    ASSERT_EQ(remove(path.constData()), 0);
  }
}

// Only these two exact texts are replaced. Nothing is trimmed: two spaces, or a space before a
// digit, come back unchanged.
TEST(SettingsBlankAddress, EmptyOrOneSpaceBecomesBlank) {
  struct Case {
    QString field;
    QString want;
  };
  const Case cases[] = {
      {"", "000.000.000.000"},
      {" ", "000.000.000.000"},
      {"  ", "  "},
      {"192.0.2.10", "192.0.2.10"},
      {" 1", " 1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ApplyBlankAddressRule(c.field), c.want) << '"' << c.field.toStdString() << '"';
  EXPECT_EQ(BlankAddress, "000.000.000.000");
  EXPECT_EQ(NoAddressText, QString::fromUtf8("\xC2\xBDNO ADDRESS\xC2\xBD"));
}

// The inputs are 32-bit and the results 16-bit, so the extremes show that the range is checked
// before narrowing: INT32_MAX cut to 16 bits would be -1 and give 10, not 3600.
TEST(SettingsClamp, BoundsAndCornerFallback) {
  const std::pair<qint32, qint16> frequency[] = {{INT32_MIN, 10}, {9, 10},      {10, 10},
                                                 {3600, 3600},    {3601, 3600}, {INT32_MAX, 3600}};
  for (auto [in, want] : frequency) EXPECT_EQ(ClampFrequency(in), want) << in;
  const std::pair<qint32, qint16> corner[] = {{0, 4}, {1, 1}, {2, 2},  {3, 3},
                                              {4, 4}, {5, 4}, {-1, 4}, {INT32_MAX, 4}};
  for (auto [in, want] : corner) EXPECT_EQ(ClampScreenLocation(in), want) << in;
}

}  // namespace
