/*
 * Drives a server monitor's setup dialog through its widgets and checks four things around it: the
 * fields, the working copy in MonitorSettings, the bytes of the settings file, and the message
 * boxes recorded in boxes. Most tests follow one path: write a settings file, open the dialog from
 * the status window, act and check inside a callback that also closes it, then check what remains.
 * Since opening reads the file again, a test can replace or remove the file after the forms exist.
 * The remaining tests cover the help window and the search for the help file.
 */
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QWindow>

#include "Panel.h"
#include "SpinEdit.h"
#include "forms_support.h"

namespace {

// The ASSERT returns from this helper alone; the caller records the failure and carries on.
// QFile's destructor flushes and closes, so the file is complete once the helper returns.
void writeFileOrFail(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write("<html></html>");
}

using formstest::DialogScript;
using formstest::Forms;

// Opens the dialog from the status window's menu and runs action inside it (the action closes it).
class Setup : public Forms {
 protected:
  // Several tests rely on these values without repeating them: corner 2 is TRButton, and 66
  // seconds becomes a 66000 ms timer. The file is written before create(), so the forms start with
  // it in place.
  void SetUp() override {
    Forms::SetUp();
    writeIni(
        "[Tocsin]\nServer Address=192.0.2.10\nServer Name=Main file server\nScreen "
        "Location=2\nFrequency=66\n");
    create();
  }
  // The action is registered before Setup1Click, since it has to run while the dialog is open. It
  // has finished by the time this returns, so it may capture the test's locals by reference. An
  // ASSERT inside it leaves just the lambda: the rest of the action is skipped, but the code after
  // openWith still runs.
  void openWith(std::function<void()> action) {
    DialogScript dialog(setup.get(), ping.get());
    dialog.then(std::move(action));
    ping->Setup1Click();
    EXPECT_EQ(dialog.opened(), 1);
  }
};

TEST_F(Setup, OpeningReloadsTheFieldsAndCopiesThemIntoTheWorkingSettings) {
  // Wrong values are planted in the working settings and in a field. None of them equals the
  // file's value, so leftovers cannot pass for a reload.
  MonitorSettings.ServerAddress = "stale";
  MonitorSettings.ScreenLocation = 4;
  setup->IPAddrEdit->setText("unsaved edit");
  openWith([&] {
    EXPECT_EQ(setup->IPAddrEdit->text(), "192.0.2.10");
    EXPECT_EQ(setup->ServerEdit->text(), "Main file server");
    EXPECT_EQ(setup->HowOftenSpin->Value(), 66);
    EXPECT_EQ(setup->DialogLocation, 2);
    EXPECT_TRUE(setup->TRButton->isChecked());
    EXPECT_FALSE(setup->TLButton->isChecked() || setup->BLButton->isChecked() ||
                 setup->BRButton->isChecked());
    // The working settings match the file while the dialog is still open and before any Save, so
    // opening alone replaced "stale" and corner 4.
    EXPECT_EQ(MonitorSettings.ServerAddress, "192.0.2.10");
    EXPECT_EQ(MonitorSettings.ServerNameText, "Main file server");
    EXPECT_EQ(MonitorSettings.Frequency, 66);
    EXPECT_EQ(MonitorSettings.ScreenLocation, 2);
    // The flag is already down while the dialog is in use. ReturningFromTheAboutBoxKeepsTheEdits
    // checks the effect: a later activation leaves the edits alone.
    EXPECT_FALSE(setup->ReloadOnActivate);
    setup->ExitButton->click();
  });
  EXPECT_EQ(ping->ServerName->Caption(), "Main file server");
  // QTimer counts in milliseconds: 66 seconds from the file gives 66 * 1000.
  EXPECT_EQ(ping->Timer1.interval(), 66000);
}

TEST_F(Setup, WithoutAFileTheDialogShowsItsDefaults) {
  // The forms were created while the file existed, so the defaults can appear only if opening
  // looks at the file again.
  QFile::remove(IniPath());
  openWith([&] {
    EXPECT_EQ(setup->IPAddrEdit->text(), "000.000.000.000");
    EXPECT_EQ(setup->ServerEdit->text(), "Server Name");
    EXPECT_TRUE(setup->BRButton->isChecked());
    EXPECT_EQ(setup->HowOftenSpin->text(), "10");
    setup->ExitButton->click();
  });
  EXPECT_FALSE(QFile::exists(IniPath()));  // opening and closing writes nothing
}

TEST_F(Setup, ReturningFromTheAboutBoxKeepsTheEdits) {
  openWith([&] {
    setup->ServerEdit->setText("edited");
    setup->HowOftenSpin->setValue(300);
    // A second script nested in the first: it must be ready before AboutButton is clicked, because
    // its action is what closes the About box.
    DialogScript aboutBox(about.get(), ping.get());
    aboutBox.then([&] {
      EXPECT_EQ(about->windowTitle(), "About Tocsin");
      EXPECT_EQ(about->findChild<QLabel*>("Version")->text(), "Version " PROJECT_VERSION);
      EXPECT_FALSE(about->findChild<QLabel*>("Comments")->text().isEmpty());
      about->findChild<QPushButton*>("OkButton")->click();
    });
    setup->AboutButton->click();
    EXPECT_EQ(aboutBox.opened(), 1);
    EXPECT_EQ(about->result(), 1);
    setup->activateWindow();  // as the window manager does when the About box closes
    // Activation arrives through the event loop. Without the wait, the two checks below could run
    // before the dialog had a chance to reload its fields, and would prove nothing.
    TOCSIN_ASSERT_WAIT_UNTIL(setup->isActiveWindow());
    EXPECT_EQ(setup->ServerEdit->text(), "edited");
    EXPECT_EQ(setup->HowOftenSpin->Value(), 300);
    setup->ExitButton->click();
  });
  EXPECT_EQ(MonitorSettings.ServerNameText, "Main file server");  // not saved
}

TEST_F(Setup, SaveWritesTheFieldsInOrderAndAppliesTheBlankAddressRule) {
  struct Case {
    QString typed;
    QString field;  // after Save
  };
  const Case cases[] = {
      {"", "000.000.000.000"}, {" ", "000.000.000.000"}, {"  ", "  "}, {"10.0.0.1", "10.0.0.1"}};
  for (const Case& c : cases) {
    // Starting without a file makes the comparison below show what this Save wrote, with nothing
    // left from the previous case.
    QFile::remove(IniPath());
    openWith([&] {
      setup->IPAddrEdit->setText(c.typed);
      setup->ServerEdit->setText("Name");
      setup->BLButton->click();
      setup->HowOftenSpin->setValue(120);
      setup->SaveButton->click();
      EXPECT_EQ(setup->IPAddrEdit->text(), c.field);
      EXPECT_TRUE(setup->isVisible());  // the dialog stays open after Save
      EXPECT_EQ(MonitorSettings.ServerAddress, c.field);
      EXPECT_EQ(MonitorSettings.ServerNameText, "Name");
      EXPECT_EQ(MonitorSettings.ScreenLocation, 3);
      EXPECT_EQ(MonitorSettings.Frequency, 120);
      setup->ExitButton->click();
    });
    // Comparing the whole file fixes the order of the keys as well as their values, and fails on
    // any extra key.
    EXPECT_EQ(readIni(), "[Tocsin]\nServer Address=" + c.field.toUtf8() +
                             "\nServer Name=Name\nScreen Location=3\nFrequency=120\n")
        << "typed '" << c.typed.toStdString() << "'";
    // True for the first two cases and false for the others: two spaces count as an address here.
    EXPECT_EQ(MonitorSettings.NoAddress, c.field == BlankAddress);
  }
  EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(Setup, RefusedWriteShowsTheBoxKeepsTheDialogOpenAndTheWorkingSettings) {
  // SetUp left a regular file at this path, and mkpath can make a directory there only once it is
  // gone.
  QFile::remove(IniPath());
  ASSERT_TRUE(QDir().mkpath(IniPath()));  // a directory in the file's place: no one can write the file
  openWith([&] {
    // The copy is taken inside the dialog because opening has just reloaded the working settings.
    // A copy made before openWith would hold the values from SetUp's file.
    const TMonitorSettings before = MonitorSettings;
    setup->IPAddrEdit->setText("10.0.0.1");
    setup->ServerEdit->setText("Other");
    setup->TLButton->click();
    setup->SaveButton->click();
    ASSERT_EQ(boxes.shown().size(), size_t(1));
    EXPECT_EQ(boxes.shown()[0].text, "Unable to write to " + IniPath() + ".\nIs a directory");
    EXPECT_EQ(boxes.shown()[0].caption, "Tocsin");
    EXPECT_EQ(boxes.shown()[0].icon, msgbox::Icon::Critical);
    EXPECT_TRUE(setup->isVisible());
    EXPECT_EQ(MonitorSettings.ServerAddress, before.ServerAddress);
    EXPECT_EQ(MonitorSettings.ServerNameText, before.ServerNameText);
    EXPECT_EQ(MonitorSettings.ScreenLocation, before.ScreenLocation);
    EXPECT_EQ(MonitorSettings.Frequency, before.Frequency);
    setup->ExitButton->click();
  });
}

TEST_F(Setup, ButtonsAreNoDefaultSoEnterDoesNothingAndTheClosesGiveTheirResults) {
  // Qt makes push buttons in a dialog auto-default unless told otherwise, and Enter in a text
  // field would then press one of them.
  for (QPushButton* b : {setup->SaveButton, setup->AboutButton, setup->HelpButton, setup->ExitButton})
    EXPECT_FALSE(b->autoDefault() || b->isDefault()) << b->objectName().toStdString();
  openWith([&] {
    setup->ServerEdit->setFocus();
    // The key goes to the window and not straight to the field, so it takes the usual route
    // through focus and the dialog's own key handling.
    QTest::keyClick(setup->windowHandle(), Qt::Key_Return);
    EXPECT_TRUE(setup->isVisible());
    setup->ExitButton->click();
  });
  EXPECT_EQ(setup->result(), 1);
  // The two matches are the keys "Server Address" and "Server Name"; the value "Main file server"
  // has a small s and is not counted.
  EXPECT_EQ(readIni().count("Server"), 2);  // unchanged: Enter saved nothing
  openWith([&] { QTest::keyClick(setup->windowHandle(), Qt::Key_Escape); });
  // QDialog's plain reject would give 0, so Escape and closing the window have to set 2
  // themselves. ExitButton gives 1.
  EXPECT_EQ(setup->result(), 2);
  openWith([&] { setup->close(); });
  EXPECT_EQ(setup->result(), 2);
}

TEST_F(Setup, LayoutTabOrderAndHints) {
  EXPECT_EQ(setup->windowTitle(), "Tocsin Setup");
  EXPECT_EQ(setup->size(), QSize(336, 186));
  openWith([&] {
    // The corner group is one tab stop, its checked button (the file's corner 2).
    const char* order[] = {"TRButton",    "ServerEdit", "IPAddrEdit", "HowOftenSpin",
                           "AboutButton", "SaveButton", "ExitButton", "HelpButton"};
    QWidget* w = setup->TRButton;
    for (const char* name : order) {
      ASSERT_EQ(w->objectName(), name);
      // Steps at least once, then passes over widgets that Tab does not reach and Qt's internal
      // children, whose names start with "qt_". The unchecked corners are missing from the
      // expected order, so their focus policy must not include Tab.
      do w = w->nextInFocusChain();
      while (!(w->focusPolicy() & Qt::TabFocus) || w->objectName().startsWith("qt_"));
    }
    // After the eight names the walk must be back at its start, which shows that no further tab
    // stop follows HelpButton.
    EXPECT_EQ(w, setup->TRButton);
    setup->ExitButton->click();
  });
  const struct {
    QWidget* w;
    const char* hint;
  } hints[] = {{setup->Panel2, "Location on Screen."},
               {setup->BRButton, "Location on Screen."},
               {setup->Panel4, "Server Settings."},
               {setup->ServerEdit, "Server Name"},
               {setup->IPAddrEdit, "Server IP Address EX:(100.100.100.100)"},
               {setup->HowOftenSpin, "How often (in Seconds) to check the server."},
               {setup->SaveButton, "Save Settings."},
               {setup->AboutButton, "About Server Monitor."},
               {setup->HelpButton, ""},
               {setup->ExitButton, "Exit Setup."}};
  for (const auto& h : hints) EXPECT_EQ(h.w->toolTip(), h.hint) << h.w->objectName().toStdString();
  // geometry() is relative to the parent widget, so a control moved into another panel needs new
  // numbers here even if it looks unmoved on screen.
  const struct {
    QWidget* w;
    QRect at;
  } places[] = {{setup->Panel2, {18, 28, 50, 50}},
                {setup->TRButton, {34, 2, 15, 15}},
                {setup->IPAddrEdit, {88, 50, 147, 24}},
                {setup->HowOftenSpin, {160, 8, 83, 26}},
                {setup->ExitButton, {243, 8, 70, 25}}};
  for (const auto& p : places) EXPECT_EQ(p.w->geometry(), p.at) << p.w->objectName().toStdString();
}

// Typing or pasting never makes the address longer than 15 characters, or than the stored text if that
// was longer.
TEST_F(Setup, AddressFieldTakesAtMostFifteenTypedCharactersOrTheLengthOfALongerStoredOne) {
  struct Case {
    const char* what;
    const char* stored;
    std::function<void(QLineEdit*)> edit;
    const char* want;
  };
  // Returns a closure that captures by value, because it runs long after this call has ended.
  // end(false) puts the cursor last without selecting, so the keys append to the text and do not
  // replace it.
  const auto typed = [](const char* keys, bool clear) {
    return [=](QLineEdit* e) {
      if (clear) e->clear();
      e->end(false);
      QTest::keyClicks(e, keys);
    };
  };
  // The limit is the larger of 15 and the stored length. The first row types 19 digits and keeps
  // 15; the long address has 18 characters, so at its full length it takes nothing more.
  const Case cases[] = {
      {"typed into an empty field", "192.0.2.10", typed("1234567890123456789", true), "123456789012345"},
      {"typed after a long stored address", "192.168.100.100.55", typed("12345", false),
       "192.168.100.100.55"},
      {"pasted after a long stored address", "192.168.100.100.55",
       [](QLineEdit* e) {
         QGuiApplication::clipboard()->setText("9999");
         e->end(false);
         QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
       },
       "192.168.100.100.55"},
      {"retyped up to the stored length", "192.168.100.100.55",
       [](QLineEdit* e) {
         // Two backspaces cut 18 characters to 16, so of "6789" only "67" fits.
         e->end(false);
         QTest::keyClick(e, Qt::Key_Backspace);
         QTest::keyClick(e, Qt::Key_Backspace);
         QTest::keyClicks(e, "6789");
       },
       "192.168.100.100.67"},
      {"pasted into a short one", "10.0.0.1",
       [](QLineEdit* e) {
         // A paste that is too long is cut, not refused: 8 characters are there, so 7 of the 9
         // pasted go in.
         QGuiApplication::clipboard()->setText("123456789");
         e->end(false);
         QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
       },
       "10.0.0.11234567"},
  };
  for (const Case& c : cases) {
    // Opening rereads the file, so each case needs a new file but no new forms.
    writeIni(QByteArray("[Tocsin]\nServer Address=") + c.stored + "\n");
    openWith([&] {
      // The stored text must load whole, even at 18 characters; the limit of 15 must not cut it.
      EXPECT_EQ(setup->IPAddrEdit->text(), c.stored) << c.what;
      setup->IPAddrEdit->setFocus();
      c.edit(setup->IPAddrEdit);
      EXPECT_EQ(setup->IPAddrEdit->text(), c.want) << c.what;
      setup->ExitButton->click();
    });
  }
}

// The name field never holds a control character and takes 255 characters (code points), never half of
// one, from the keyboard, the clipboard and the file alike; Save writes what it shows.
TEST_F(Setup, NameFieldTextsAndWhatSaveWrites) {
  // One code point but two UTF-16 units in a QString. A limit counted in QChars would see 200 of
  // these as 400 and could cut a pair in half.
  const QString emoji = QString::fromUcs4(U"\U0001F600");
  const QString emoji200 = emoji.repeated(200);
  // Leaves the cursor where it is, so callers that pass clear as false place it themselves first.
  const auto paste = [](const QString& clip, bool clear) {
    return [=](QLineEdit* e) {
      if (clear) e->clear();
      QGuiApplication::clipboard()->setText(clip);
      QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    };
  };
  struct Case {
    const char* what;
    QByteArray storedName;
    std::function<void(QLineEdit*)> edit;
    QString want;
  };
  // Line breaks and tabs become one space per character, so CR LF gives two. A pasted NUL or
  // escape is dropped, but a NUL read from the file becomes a space. That row passes the length 11
  // (4 + 1 + 6) because a plain literal would end at the NUL.
  const Case cases[] = {
      {"pasted line break", "Old", paste("Mail server\n", true), "Mail server "},
      {"pasted CR LF inside", "Old", paste("Mail\r\nserver", true), "Mail  server"},
      {"pasted tab", "Old", paste("Mail\tserver", true), "Mail server"},
      {"pasted NUL and escape", "Old", paste(QString("Mail") + QChar(0) + "ser\x1bver", true), "Mailserver"},
      {"NUL read from the file", QByteArray("Mail\0server", 11), nullptr, "Mail server"},
      {"tab read from the file", "Mail\tserver", nullptr, "Mail server"},
      {"200 emoji loaded and saved unchanged", emoji200.toUtf8(), nullptr, emoji200},
      {"typed to the limit", emoji200.toUtf8(),
       [](QLineEdit* e) {
         // 200 emoji leave room for 55 of the 60 typed letters.
         e->end(false);
         QTest::keyClicks(e, QString(60, 'x'));
       },
       emoji200 + QString(55, 'x')},
      {"pasted past the limit", emoji200.toUtf8(),
       [&](QLineEdit* e) {
         // 55 of the 60 pasted emoji fit, which makes 255 code points in 510 QChars.
         e->end(false);
         paste(emoji.repeated(60), false)(e);
       },
       emoji.repeated(255)},
      {"pasted at the start past the limit", QByteArray(250, 'a'),
       [&](QLineEdit* e) {
         // 250 letters leave room for 5, so "01234" goes in at the front and the existing text is
         // not pushed out at the end.
         e->home(false);
         paste("0123456789", false)(e);
       },
       "01234" + QString(250, 'a')},
  };
  for (const Case& c : cases) {
    writeIni("[Tocsin]\nServer Address=10.0.0.1\nServer Name=" + c.storedName + "\n");
    openWith([&] {
      setup->ServerEdit->setFocus();
      // Rows with nullptr have an empty function: they test loading and saving without an edit.
      if (c.edit) c.edit(setup->ServerEdit);
      EXPECT_EQ(setup->ServerEdit->text(), c.want) << c.what;
      setup->SaveButton->click();
      EXPECT_TRUE(boxes.shown().empty()) << c.what;
      EXPECT_EQ(MonitorSettings.ServerNameText, c.want) << c.what;
      setup->ExitButton->click();
    });
    // The file had neither of the last two keys; Save adds them with the defaults the dialog
    // showed, corner 4 and 10 seconds.
    EXPECT_EQ(readIni(), "[Tocsin]\nServer Address=10.0.0.1\nServer Name=" + c.want.toUtf8() +
                             "\nScreen Location=4\nFrequency=10\n")
        << c.what;
    EXPECT_EQ(ping->ServerName->Caption(), c.want) << c.what;
  }
}

// A field that holds a control character anyway (here: without its filter) is refused before any write.
TEST_F(Setup, SaveThatRefusesAValueWritesNoKey) {
  const QByteArray old = readIni();
  openWith([&] {
    const TMonitorSettings before = MonitorSettings;
    setup->ServerEdit->setValidator(nullptr);
    // The address set next is valid and its key comes first in the file. It must not be written
    // either, so the values have to be checked before the first key goes out.
    setup->ServerEdit->setText("Mail server\n");
    setup->IPAddrEdit->setText("10.0.0.1");
    setup->SaveButton->click();
    ASSERT_EQ(boxes.shown().size(), size_t(1));
    EXPECT_TRUE(boxes.shown()[0].text.startsWith("Unable to write to " + IniPath() + ".\n"));
    EXPECT_EQ(MonitorSettings.ServerAddress, before.ServerAddress);
    EXPECT_EQ(MonitorSettings.ServerNameText, before.ServerNameText);
    setup->ExitButton->click();
  });
  EXPECT_EQ(readIni(), old);
}

// A full disk: the box gives the system's cause; the file and the working settings stay as they were.
TEST_F(Setup, SaveOnAFullDiskShowsTheCauseAndChangesNothing) {
  TOCSIN_REQUIRE(geteuid() == 0, "root, to mount a small tmpfs");
  const QString fs = home.path() + "/fs";
  ASSERT_TRUE(QDir().mkpath(fs));
  ASSERT_EQ(mount("tmpfs", QFile::encodeName(fs).constData(), "tmpfs", 0, "size=64k,mode=0700"), 0)
      << strerror(errno);
  // Unmounts on every way out of the test, a failed ASSERT included. MNT_DETACH lets the unmount
  // succeed even if something there is still open.
  struct Unmount {
    QByteArray at;
    ~Unmount() { umount2(at.constData(), MNT_DETACH); }
  } unmount{QFile::encodeName(fs)};
  // Puts the settings path on the small file system, so it has to come before writeIni and the
  // opening of the dialog.
  support::EnvVar xdg("XDG_CONFIG_HOME", fs.toUtf8());
  const QByteArray old =
      "[Tocsin]\nServer Address=192.0.2.10\nServer Name=Main\nScreen Location=2\nFrequency=66\n";
  // Written before the filler files, while there is still room for it.
  writeIni(old);
  const QByteArray page(4096, 'f');
  for (int i = 0;; ++i) {
    ASSERT_LT(i, 100) << "the file system does not fill";
    QFile f(fs + QString("/filler%1").arg(i));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // QFile buffers, so write() can report success for data the disk will not take. The error
    // shows at flush(), and the loop needs it to know that the disk is full. 64 KiB holds 16 pages
    // of 4096 bytes, well under the bound of 100.
    const bool ok = f.write(page) == page.size() && f.flush();
    f.close();
    if (!ok) break;
  }
  openWith([&] {
    const TMonitorSettings before = MonitorSettings;
    setup->IPAddrEdit->setText("10.0.0.1");
    setup->ServerEdit->setText("Other");
    setup->SaveButton->click();
    ASSERT_EQ(boxes.shown().size(), size_t(1));
    EXPECT_EQ(boxes.shown()[0].text, "Unable to write to " + IniPath() + ".\nNo space left on device");
    EXPECT_EQ(MonitorSettings.ServerAddress, before.ServerAddress);
    EXPECT_EQ(MonitorSettings.ServerNameText, before.ServerNameText);
    EXPECT_EQ(MonitorSettings.ScreenLocation, before.ScreenLocation);
    EXPECT_EQ(MonitorSettings.Frequency, before.Frequency);
    setup->ExitButton->click();
  });
  // The old bytes must survive a failed save, which rules out emptying the file before the new
  // content has been stored.
  EXPECT_EQ(readIni(), old);
}

// As on the platform the dialog comes from: Enter presses the focused button; the corner group is entered
// on its checked button, and the arrow keys move the check with the focus, round the group.
TEST_F(Setup, EnterPressesTheFocusedButtonAndArrowsMoveTheCornerCheck) {
  openWith([&] {
    setup->ServerEdit->setText("Saved by Enter");
    setup->SaveButton->setFocus();
    QTest::keyClick(setup->windowHandle(), Qt::Key_Return);
    EXPECT_TRUE(readIni().contains("Server Name=Saved by Enter\n")) << readIni().constData();

    setup->ServerEdit->setFocus();
    // Goes back from ServerEdit, the stop after the corner group, and so enters the group from
    // behind.
    QTest::keyClick(setup->windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), setup->TRButton);  // the checked corner
    // Arrows follow the corner numbers, not the layout: Right and Down add one, Left and Up take
    // one away, wrapping between 4 and 1. From corner 2 the steps give 3, 4, 1, 4, 3.
    // DialogLocation follows at once, without Save.
    const struct {
      Qt::Key key;
      QRadioButton* to;
      qint16 location;
    } steps[] = {{Qt::Key_Right, setup->BLButton, 3},
                 {Qt::Key_Down, setup->BRButton, 4},
                 {Qt::Key_Right, setup->TLButton, 1},
                 {Qt::Key_Left, setup->BRButton, 4},
                 {Qt::Key_Up, setup->BLButton, 3}};
    for (const auto& st : steps) {
      QTest::keyClick(setup->windowHandle(), st.key);
      EXPECT_EQ(QApplication::focusWidget(), st.to) << st.to->objectName().toStdString();
      EXPECT_TRUE(st.to->isChecked()) << st.to->objectName().toStdString();
      EXPECT_EQ(setup->DialogLocation, st.location);
    }
    // HelpButton is the last stop. Tab now lands on BLButton and not on TRButton, so the group's
    // tab stop has moved with the check.
    setup->HelpButton->setFocus();
    QTest::keyClick(setup->windowHandle(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), setup->BLButton);  // round to the checked corner again

    setup->ExitButton->setFocus();
    // The keypad's Enter is a key code of its own, apart from Key_Return. It is also what closes
    // the dialog here, as the action has no closing click.
    QTest::keyClick(setup->windowHandle(), Qt::Key_Enter, Qt::KeypadModifier);
  });
  EXPECT_FALSE(setup->isVisible());
  EXPECT_EQ(setup->result(), 1);
}

// A named pipe or a directory at the settings path: the program starts and the dialog opens (nothing
// read), and Save gives the box with the cause.
TEST_F(Forms, APipeOrADirectoryAtTheSettingsPathStartsAndSaveShowsTheBox) {
  const QByteArray path = QFile::encodeName(IniPath());
  const struct {
    const char* what;
    bool pipe;
    const char* cause;
  } cases[] = {{"named pipe", true, "Not a regular file"}, {"directory", false, "Is a directory"}};
  for (const auto& c : cases) {
    // Opening a pipe for reading normally blocks until a writer appears. A plain open of the
    // settings path would hang the program at its start.
    ASSERT_EQ(c.pipe ? mkfifo(path.constData(), 0600) : mkdir(path.constData(), 0700), 0) << c.what;
    create();
    // Boxes are counted from here, so the check and the index below hold whatever was recorded
    // earlier.
    const size_t seen = boxes.shown().size();
    // The script is set up before start(): with no address the dialog opens by itself, without a
    // menu click.
    DialogScript dialog(setup.get(), ping.get());
    dialog.then([&] {
      EXPECT_EQ(setup->IPAddrEdit->text(), BlankAddress) << c.what;
      setup->IPAddrEdit->setText("10.0.0.1");
      setup->SaveButton->click();
      EXPECT_TRUE(setup->isVisible());
      ASSERT_EQ(boxes.shown().size(), seen + 1) << c.what;
      EXPECT_EQ(boxes.shown()[seen].text, "Unable to write to " + IniPath() + ".\n" + c.cause) << c.what;
      setup->ExitButton->click();
      ping->hide();  // still no address: no further openings
    });
    start();
    TOCSIN_WAIT_UNTIL(dialog.opened() == 1);
    TOCSIN_WAIT_UNTIL(!setup->isVisible());
    // Called by hand so that the next case creates its forms afresh. The framework calls it once
    // more after the test, so TearDown has to bear repeated calls.
    TearDown();
    // remove() deletes a pipe as well as an empty directory; the path must be free for the next
    // case.
    ASSERT_EQ(remove(path.constData()), 0);
  }
}

// The help window: opened from the dialog, found beside the program, usable while the dialog is open.
TEST_F(Setup, HelpOpensBesideTheProgramAndStaysUsableWhileTheDialogIsOpen) {
  // A file of that name in the current directory is not the one.
  QTemporaryDir cwd;
  QFile decoy(cwd.filePath("Tocsin.hlp"));
  ASSERT_TRUE(decoy.open(QIODevice::WriteOnly));
  decoy.write("<html><body>decoy</body></html>");
  decoy.close();
  const QString oldCwd = QDir::currentPath();
  QDir::setCurrent(cwd.path());
  openWith([&] {
    setup->HelpButton->click();
    // The name is relative, so looking it up from the current directory would find the decoy.
    EXPECT_EQ(HelpFile(), "Tocsin.hlp");
    THelpViewer* help = HelpViewer();
    ASSERT_TRUE(help && help->isVisible());
    EXPECT_EQ(help->windowTitle(), "Tocsin Help");
    const QString text = help->Browser->toPlainText();
    EXPECT_TRUE(text.contains("What the faces mean"));
    EXPECT_FALSE(text.contains("decoy"));
    TOCSIN_ASSERT_WAIT_UNTIL(help->isActiveWindow());
    // Input reaches it through the window system, as a person's would, despite the modal dialog.
    QScrollBar* bar = help->Browser->verticalScrollBar();
    // The page must be longer than the view, or PageDown could not move the bar and the wait below
    // would fail for the wrong reason.
    ASSERT_GT(bar->maximum(), 0);
    ASSERT_EQ(bar->value(), 0);
    QTest::keyClick(help->windowHandle(), Qt::Key_PageDown);
    TOCSIN_ASSERT_WAIT_UNTIL(bar->value() > 0);
    // A click sent to a window takes window coordinates, so the button's centre is mapped from its
    // own.
    const QPoint close = help->CloseButton->mapTo(help, help->CloseButton->rect().center());
    QTest::mouseClick(help->windowHandle(), Qt::LeftButton, {}, close);
    TOCSIN_ASSERT_WAIT_UNTIL(!help->isVisible());
    EXPECT_TRUE(setup->isVisible());
    setup->ExitButton->click();
  });
  // The current directory belongs to the whole process. It is put back before cwd is destroyed and
  // its directory removed.
  QDir::setCurrent(oldCwd);
}

TEST_F(Setup, MissingHelpFileGivesAClearMessage) {
  SetHelpFile(home.path() + "/nowhere/Tocsin.hlp");
  EXPECT_FALSE(ShowHelpContents(setup.get()));
  ASSERT_EQ(boxes.shown().size(), size_t(1));
  EXPECT_EQ(boxes.shown()[0].text, "The help file " + home.path() + "/nowhere/Tocsin.hlp cannot be opened.");
  EXPECT_EQ(boxes.shown()[0].caption, "Tocsin");
  // The viewer may not exist at all or may exist but be hidden; either is accepted.
  EXPECT_TRUE(HelpViewer() == nullptr || !HelpViewer()->isVisible());
}

// An installed program (P/bin/tocsin) finds its help in P/share/tocsin/; a file beside it comes first.
TEST(HelpFile, BesideTheProgramThenInShareTocsin) {
  struct Case {
    const char* name;
    bool beside, shared;
    const char* expected;  // relative to the prefix
  } cases[] = {
      {"beside only", true, false, "bin/Tocsin.hlp"},
      {"shared only", false, true, "share/tocsin/Tocsin.hlp"},
      {"both", true, true, "bin/Tocsin.hlp"},
      {"neither", false, false, "bin/Tocsin.hlp"},
  };
  for (const Case& c : cases) {
    // A new prefix for each case, so no help file from an earlier case can be found.
    QTemporaryDir prefix;
    ASSERT_TRUE(QDir().mkpath(prefix.path() + "/bin") && QDir().mkpath(prefix.path() + "/share/tocsin"));
    if (c.beside) writeFileOrFail(prefix.path() + "/bin/Tocsin.hlp");
    if (c.shared) writeFileOrFail(prefix.path() + "/share/tocsin/Tocsin.hlp");
    EXPECT_EQ(HelpFileIn(prefix.path() + "/bin", "Tocsin.hlp"), prefix.path() + "/" + c.expected) << c.name;
  }
  // An absolute name comes back unchanged: the program's directory is not joined to it, and the
  // test creates no such file.
  EXPECT_EQ(HelpFileIn("/opt/x/bin", "/srv/help/Tocsin.hlp"), "/srv/help/Tocsin.hlp");
}

}  // namespace
