// The page sequence: which page follows which result, the exit page's two modes, closing and keys, and the
// pause before each page.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "fakes.h"
#include "setup_fixture.h"
#include "support.h"

using namespace setuptest;

namespace {
// These texts are written out here and compared whole, so a change of wording on the exit page
// must be made here as well.
const QString kFailExit = "Installation did not Complete";
const QString kFailMessage = "The Installation program did not complete. Tocsin may not run properly.";
const QString kFailError = "To Reinstall Tocsin, run the Setup program again.";

void click(QAbstractButton* b) {
  QTest::mouseClick(b, Qt::LeftButton);
}

// What the exit page showed when it came up.
struct TExitSeen {
  bool backEnabled = false;
  QString exit, message, error;
};
// Copies the state while the page is up. The same ExitForm comes up again later in a sequence, so
// reading it after the run would show just its last state.
TExitSeen seeExit() {
  return {ExitForm->BackButton->isEnabled(), ExitForm->ExitLabel->text(), ExitForm->MessageLabel->text(),
          ExitForm->ErrorLabel->text()};
}
}  // namespace

// The steps given to the ModalDriver run one per page, in the order the pages come up, while the
// sequence itself waits in the page. The exits list gets one entry for each visit to the exit page
// that atExit handles, so a test can compare the first visit with the second.
class SetupSequence : public ::testing::Test {
 protected:
  TSetupWorld world;
  std::vector<TExitSeen> exits;
  // Records what the exit page shows, then clicks its button of that name.
  support::ModalDriver::Step atExit(const char* button) {
    // The state is recorded before the click, because the click closes the page and lets the
    // sequence go on. The button is found by its object name, and the name is kept as a pointer,
    // so pass a string literal.
    return [this, button](QDialog*) {
      exits.push_back(seeExit());
      click(ExitForm->findChild<QPushButton*>(button));
    };
  }
};

TEST_F(SetupSequence, CancelOnWelcomeFailsThenBackReturnsToWelcomeWithBackDisabled) {
  // Starts as true, the wrong answer, so the check below passes only if the third step ran and
  // found the button disabled.
  bool welcomeBackEnabledOnReturn = true;
  support::ModalDriver driver({
      [](QDialog*) { click(WelcomeForm->CancelButton); },
      atExit("BackButton"),
      [&](QDialog*) {
        welcomeBackEnabledOnReturn = WelcomeForm->BackButton->isEnabled();
        click(WelcomeForm->CancelButton);
      },
      atExit("ExitButton"),
  });
  world.setup->show();  // its activation starts the sequence
  TOCSIN_WAIT_UNTIL(driver.done());
  TOCSIN_WAIT_UNTIL(!world.setup->isVisible());  // Exit closed the backdrop
  // Back on the exit page leads to the page that was cancelled, here Welcome.
  EXPECT_EQ(driver.shown, QStringList({"Welcome", "Exit Setup", "Welcome", "Exit Setup"}));
  ASSERT_EQ(exits.size(), 2u);
  EXPECT_TRUE(exits[0].backEnabled);
  EXPECT_EQ(exits[0].exit, kFailExit);
  EXPECT_EQ(exits[0].message, kFailMessage);
  EXPECT_EQ(exits[0].error, kFailError);
  EXPECT_FALSE(welcomeBackEnabledOnReturn);
}

TEST_F(SetupSequence, LaterActivationsOfTheBackdropDoNotStartItAgain) {
  // Steps for one sequence, and for an unwanted second one.
  support::ModalDriver driver({[](QDialog*) { click(WelcomeForm->CancelButton); }, atExit("ExitButton"),
                               [](QDialog*) { click(WelcomeForm->CancelButton); }, atExit("ExitButton")});
  world.setup->show();
  // Waits for two pages instead of done(): two of the four steps are meant to stay unused. They
  // are there so that an unwanted second sequence would be clicked through and recorded, not left
  // waiting for input.
  TOCSIN_WAIT_EQ(driver.shown.size(), 2);
  TOCSIN_WAIT_UNTIL(!world.setup->isVisible());
  world.setup->show();
  world.setup->activateWindow();
  TOCSIN_WAIT_UNTIL(world.setup->isActiveWindow());
  // A second sequence would start from the events that the activation posted.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(driver.shown, QStringList({"Welcome", "Exit Setup"}));
}

// Closing a page through the window manager, and Esc, by page.
TEST_F(SetupSequence, ClosingAndEscByPage) {
  // These start as false, so a step that never ran fails its check.
  bool welcomeStayedAfterEsc = false, exitStayedAfterClose = false, exitStayedAfterEsc = false;
  support::ModalDriver driver({
      [&](QDialog* page) {
        QTest::keyClick(page, Qt::Key_Escape);  // no cancel button: nothing happens
        welcomeStayedAfterEsc = page->isVisible();
        page->close();  // the window manager's close is Cancel
      },
      [&](QDialog* page) {
        page->close();  // ignored
        exitStayedAfterClose = page->isVisible();
        QTest::keyClick(page, Qt::Key_Escape);
        exitStayedAfterEsc = page->isVisible();
        // The page was just shown to survive both attempts, so it takes this button to leave it.
        click(ExitForm->BackButton);
      },
      [](QDialog*) { click(WelcomeForm->NextButton); },
      [](QDialog* page) { QTest::keyClick(page, Qt::Key_Escape); },  // the options page's Cancel
      atExit("BackButton"),
      [](QDialog* page) { page->close(); },  // options page closed: Cancel
      atExit("ExitButton"),
  });
  // Called directly, without showing the backdrop. The call returns when the sequence has ended,
  // so the results can be checked without waiting.
  world.setup->ShowWelcomeForm();
  EXPECT_TRUE(driver.done());
  EXPECT_TRUE(welcomeStayedAfterEsc);
  EXPECT_TRUE(exitStayedAfterClose);
  EXPECT_TRUE(exitStayedAfterEsc);
  // Each Back returns to the page that failed: first to Welcome, then, after Esc on the options
  // page, to Setup and not to Welcome.
  EXPECT_EQ(driver.shown,
            QStringList({"Welcome", "Exit Setup", "Welcome", "Setup", "Exit Setup", "Setup", "Exit Setup"}));
  ASSERT_EQ(exits.size(), 2u);
  for (const auto& e : exits) {
    EXPECT_TRUE(e.backEnabled);
    EXPECT_EQ(e.exit, kFailExit);
  }
  EXPECT_TRUE(world.progman->commands.isEmpty());  // nothing was installed
}

TEST_F(SetupSequence, BackFromOptionsReturnsToWelcome) {
  support::ModalDriver driver({
      [](QDialog*) { click(WelcomeForm->NextButton); },
      [](QDialog*) { click(InstallForm->BackButton); },
      [](QDialog*) { click(WelcomeForm->CancelButton); },
      atExit("ExitButton"),
  });
  world.setup->ShowWelcomeForm();
  // Back is not a failure: no exit page comes between Setup and the second Welcome.
  EXPECT_EQ(driver.shown, QStringList({"Welcome", "Setup", "Welcome", "Exit Setup"}));
}

TEST_F(SetupSequence, FailedInstallThenBackKeepsTheChoicesAndASecondRunSucceeds) {
  // Without the program file the first run must fail; the fifth step writes it again before the
  // second run.
  QFile::remove(world.media.path() + "Tocsin.ex_");
  const QString target = world.home.path() + "/apps/tocsin";
  // Filled when the options page comes up the second time, before anything is clicked there. The
  // defaults differ from the expected choices, so a skipped step is noticed.
  struct {
    bool min = false;
    QString group, dir;
  } onReturn;
  support::ModalDriver driver({
      [](QDialog*) { click(WelcomeForm->NextButton); },
      [&](QDialog*) {
        click(InstallForm->MinRadioButton);
        InstallForm->GroupsComboBox->setCurrentText("Monitors");
        // The three choices set here differ from what a fresh page shows (full install, the Tocsin
        // group, a directory under the home), so a page that was reset after the failure would be
        // seen.
        InstallForm->DirName->setText(target);
        click(InstallForm->InstallButton);  // fails: no program file
      },
      atExit("BackButton"),
      [&](QDialog*) {
        onReturn = {InstallForm->MinRadioButton->isChecked(), InstallForm->GroupsComboBox->currentText(),
                    InstallForm->DirName->text()};
        world.media.write("Tocsin.ex_", TMedia::compressed(world.media.program));
        click(InstallForm->InstallButton);
      },
      atExit("ExitButton"),
  });
  support::BoxRecorder boxes;
  world.setup->ShowWelcomeForm();
  EXPECT_TRUE(driver.done());
  EXPECT_EQ(driver.shown, QStringList({"Welcome", "Setup", "Exit Setup", "Setup", "Exit Setup"}));
  EXPECT_TRUE(onReturn.min);
  EXPECT_EQ(onReturn.group, "Monitors");
  EXPECT_EQ(onReturn.dir, target);
  ASSERT_EQ(exits.size(), 2u);
  EXPECT_TRUE(exits[0].backEnabled);
  EXPECT_EQ(exits[0].exit, kFailExit);
  // After a success there is no way back, unlike after the failure above.
  EXPECT_FALSE(exits[1].backEnabled);
  EXPECT_EQ(exits[1].exit, "Installation Complete");
  // The group in this sentence is the one typed on the options page before the failed run, so the
  // choice also reached the second install.
  EXPECT_EQ(exits[1].message, "To Run Tocsin, Double click on the Tocsin icon in the Monitors Group.");
  EXPECT_EQ(exits[1].error, "");
  // A full install would have put the help file here; its absence shows that the kept choice was
  // acted on, not just displayed.
  EXPECT_FALSE(QFile::exists(target + "/Tocsin.hlp"));  // the minimum install was kept
}

TEST_F(SetupSequence, SuccessNamesTheDefaultGroupAndExitEndsTheProgram) {
  support::ModalDriver driver({
      [](QDialog*) { click(WelcomeForm->NextButton); },
      [](QDialog*) { click(InstallForm->InstallButton); },
      atExit("ExitButton"),
  });
  // Goes through the backdrop's activation, as a user's start does, so the waits are needed:
  // show() returns before the sequence is over.
  world.setup->show();
  TOCSIN_WAIT_UNTIL(driver.done());
  TOCSIN_WAIT_UNTIL(!world.setup->isVisible());
  ASSERT_EQ(exits.size(), 1u);
  EXPECT_FALSE(exits[0].backEnabled);
  // Nobody touched the group box, so its initial text is the name used.
  EXPECT_EQ(exits[0].message, "To Run Tocsin, Double click on the Tocsin icon in the Tocsin Group.");
}

// The backdrop: screen-sized at creation, the maker's line directly under the title at the left edge.
TEST(SetupBackdrop, CoversTheScreenWithCorvidLabelUnderTheTitle) {
  TSetupWorld world;
  TSetupForm& form = *world.setup;
  const QSize screen = QGuiApplication::primaryScreen()->size();
  EXPECT_EQ(form.size(), screen);
  EXPECT_EQ(form.ColorFade1->size(), screen);
  EXPECT_EQ(form.windowTitle(), "Setup");
  EXPECT_EQ(form.TitleLabel->pos(), QPoint(0, 0));
  // The label's place must come from the title's actual height: a height of 80 puts it at y = 80,
  // and a fixed offset could match just one of the three. FormCreate runs again for each height,
  // so it must bear being called more than once.
  for (int titleHeight : {57, 80, 12}) {
    form.TitleLabel->resize(form.TitleLabel->width(), titleHeight);
    form.FormCreate();
    EXPECT_EQ(form.CorvidLabel->geometry(), QRect(0, titleHeight, 143, 16)) << titleHeight;
  }
  EXPECT_EQ(form.CorvidLabel->text(), "by CORVID media");
}

// The pause before the first page: the whole 0.432 s on the monotonic clock, in a nested loop that its
// timer wakes (the clock is read a few times, not at every nap), painting what becomes invalid on the
// backdrop meanwhile.
TEST(SetupPause, WaitsTheSpanWokenByItsTimerAndKeepsPainting) {
  using namespace std::chrono;
  TSetupWorld world;
  support::PaintCounter counter(world.setup->ColorFade1);
  // The paint counts start equal, so if the two timers never fire, the final comparison fails
  // instead of passing by chance.
  int readings = 0, paintsBefore = -1, paintsAfter = -1;
  bool pageShownDuringPause = true;
  steady_clock::time_point start{};
  // The clock is real time with a counter around it. It lets the test learn when the pause begins
  // and how often the pause looks at the time.
  world.setup->SetPauseClock({[&] {
                                const auto now = steady_clock::now();
                                // The first reading marks the start, and the timers are armed from
                                // within it, so their 100 and 250 ms fall inside the 432 ms pause.
                                // They can fire there only if the pause runs an event loop.
                                if (readings++ == 0) {  // the pause has begun
                                  start = now;
                                  QTimer::singleShot(100, [&] {
                                    pageShownDuringPause = WelcomeForm->isVisible();
                                    // The count is taken before the update request, so a paint
                                    // caused by the request is counted as new.
                                    paintsBefore = counter.paints;
                                    world.setup->ColorFade1->update();
                                  });
                                  // 150 ms after the request and well before the pause ends, so
                                  // the paint must have happened during the pause and not with the
                                  // page that follows.
                                  QTimer::singleShot(250, [&] { paintsAfter = counter.paints; });
                                }
                                return now.time_since_epoch();
                              },
                              1});
  int readingsInPause = -1;
  steady_clock::duration pause{};
  support::ModalDriver driver({[&](QDialog*) {
                                 // Measured first, before the click and the next page add time of
                                 // their own.
                                 pause = steady_clock::now() - start;
                                 // Copied now because the counter belongs to the clock and could
                                 // still rise.
                                 readingsInPause = readings;
                                 // From here on pauses take no time, so the one before the exit
                                 // page does not slow the test.
                                 world.setup->SetPauseClock(TSetupWorld::instantClock());
                                 click(WelcomeForm->CancelButton);
                               },
                               [](QDialog*) { click(ExitForm->ExitButton); }});
  world.setup->show();
  TOCSIN_WAIT_UNTIL(driver.done());
  EXPECT_GE(pause, milliseconds(432));
  // At least one reading to begin and one to see that the time is up. The upper limit of 4 leaves
  // room for an early wake-up, while a loop that polls the clock would go far beyond it.
  EXPECT_GE(readingsInPause, 2);
  EXPECT_LE(readingsInPause, 4);
  EXPECT_FALSE(pageShownDuringPause);
  EXPECT_GT(paintsAfter, paintsBefore);
}

// The pictures of the pages: their sizes, and only the 16 standard colours (or transparency).
TEST(SetupPictures, SizesAndStandardColours) {
  TSetupWorld world;
  // Written as red, green and blue without alpha, so a pixel's alpha byte must be masked off
  // before it is looked up here.
  const QSet<QRgb> vga{0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                       0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  struct Case {
    const char* name;
    QPixmap picture;
    QSize size;
  };
  for (const Case& c :
       {Case{"side picture", WelcomeForm->SetupImage->pixmap(), {119, 259}},
        Case{"side picture, exit page", ExitForm->SetupImage->pixmap(), {119, 259}},
        Case{"side picture, options page", InstallForm->SetupImage->pixmap(), {119, 259}},
        Case{"Directory button", QPixmap(TOCSIN_SOURCE_DIR "/resources/DirButton.xpm"), {32, 16}},
        Case{"program icon", WelcomeForm->IconImage->pixmap(), {32, 32}}}) {
    // Stops the test at a wrong size. A picture that could not be loaded has size 0 x 0 and would
    // otherwise pass the colour check with no pixels to look at.
    ASSERT_EQ(c.picture.size(), c.size) << c.name;
    // Brings every picture to one format with an alpha channel, so the same test of a pixel works
    // for all of them.
    const QImage img = c.picture.toImage().convertToFormat(QImage::Format_ARGB32);
    // Counts the opaque pixels outside the set. Pixels with any transparency are not judged.
    int strays = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (qAlpha(img.pixel(x, y)) == 255 && !vga.contains(img.pixel(x, y) & 0xFFFFFF)) ++strays;
    EXPECT_EQ(strays, 0) << c.name;
  }
  EXPECT_FALSE(world.setup->windowIcon().isNull());
  EXPECT_FALSE(InstallForm->DirButton->icon().isNull());
}

// The welcome page's first line sizes itself to its text: its descenders are not cut off.
TEST(SetupWelcome, FirstLineFitsItsText) {
  TSetupWorld world;
  const QLabel* line = WelcomeForm->Label1;
  // Uses the label's own font, so the limits follow whatever font the test machine supplies. The
  // height covers ascent and descent, which is where the descenders need their room.
  const QFontMetrics metrics(line->font());
  EXPECT_GE(line->height(), metrics.height());
  EXPECT_GE(line->width(), metrics.horizontalAdvance(line->text()));
  // Fitting the text may change the label's size but not its top left corner.
  EXPECT_EQ(line->pos(), QPoint(205, 27));
}
