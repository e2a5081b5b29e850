/*
 * Drives the status window and the setup dialog through the Forms fixture, checking face, timer,
 * geometry, menu and settings file against each other. A test that needs stored settings calls
 * writeIni() before create(), because the name, width and interval are already taken from the file
 * when create() returns. After that, start() leads to the first activation and its check, while
 * tests that only need the window call show(). Probes leave their address in probed, answer with
 * probeResult (0 reachable, 1 not) and run duringProbe while under way. Dialog steps are queued in
 * a DialogScript beforehand, since Setup1Click() returns only after the dialog has closed.
 */
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QScreen>
#include <QWindow>

#include "Panel.h"
#include "SpinEdit.h"
#include "forms_support.h"

namespace {

using formstest::DialogScript;
using formstest::Forms;

TEST_F(Forms, FirstStartWithoutFileOpensTheDialogUntilAnAddressIsSaved) {
  create();
  // One queued step is used up by each opening of the dialog. Both must be in place before
  // start(), because the dialog opens from the activation and not from a call in this test.
  DialogScript dialog(setup.get(), ping.get());
  dialog.then([&] { setup->ExitButton->click(); });
  dialog.then([&] {
    setup->IPAddrEdit->setText("127.0.0.1");
    setup->SaveButton->click();
    setup->ExitButton->click();
  });
  start();
  TOCSIN_ASSERT_WAIT_UNTIL(dialog.opened() == 1);
  // Closed without saving: the dialog reader's defaults are in effect, and still no address.
  TOCSIN_ASSERT_WAIT_UNTIL(!setup->isVisible());
  EXPECT_EQ(MonitorSettings.Frequency, 10);
  EXPECT_TRUE(MonitorSettings.NoAddress);
  // The interval follows the frequency in seconds: 10 becomes 10000 ms.
  EXPECT_EQ(ping->Timer1.interval(), 10000);
  EXPECT_TRUE(probed.empty());
  // Closing without an address leaves the first activation pending. That is why a later activation
  // may open the dialog again, and why the flag clears only once a check has run.
  EXPECT_TRUE(ping->FirstActivation);

  // A later activation opens it again (the one that the closing itself brings does not: see below).
  QTest::qWait(TPingForm::kSetupClosingMs);
  // The wait before this must last the whole kSetupClosingMs: an activation inside that time
  // counts as part of the closing and would not open the dialog, so opened() would stay at 1.
  activateAgain();
  TOCSIN_ASSERT_WAIT_UNTIL(dialog.opened() == 2);
  TOCSIN_ASSERT_WAIT_UNTIL(!setup->isVisible());
  activateAgain();
  TOCSIN_ASSERT_WAIT_UNTIL(probed.size() == size_t(1));  // the activation after saving runs the first check
  EXPECT_EQ(probed[0], "127.0.0.1");
  EXPECT_FALSE(ping->FirstActivation);
  EXPECT_TRUE(ping->Timer1.isActive());
  EXPECT_EQ(ping->ServerSmiley->Mood(), TSmiley::smHappy);
  EXPECT_TRUE(ping->Topmost());
}

// With no address, closing the dialog activates the status window: that activation leaves the dialog closed,
// so the menu and its Exit can be reached; so does a later activation by a right press.
TEST_F(Forms, FirstStartLeavesAWayToTheMenusExit) {
  create();
  DialogScript dialog(setup.get(), ping.get());
  dialog.then([&] { setup->ExitButton->click(); });
  start();
  TOCSIN_ASSERT_WAIT_UNTIL(dialog.opened() == 1);
  TOCSIN_ASSERT_WAIT_UNTIL(!setup->isVisible());
  activateAgain();  // at once, as the closing's own activation
  // An opening of the dialog may be delayed by kMenuRequestMs, so the test waits twice that long
  // before it trusts that the count stayed at 1.
  QTest::qWait(TPingForm::kMenuRequestMs * 2);
  EXPECT_EQ(dialog.opened(), 1);

  QTest::qWait(TPingForm::kSetupClosingMs);
  activateAgain();
  const QPoint at = ping->rect().center();
  QContextMenuEvent press(QContextMenuEvent::Mouse, at, ping->mapToGlobal(at));
  // The menu request follows the activation without a pause, inside kMenuRequestMs, as it does
  // when one right press both activates the window and asks for the menu. The menu then wins over
  // the dialog that this activation would otherwise open.
  QCoreApplication::sendEvent(ping.get(), &press);
  TOCSIN_ASSERT_WAIT_UNTIL(ping->PopupMenu1->isVisible());
  QTest::qWait(TPingForm::kMenuRequestMs * 2);
  EXPECT_EQ(dialog.opened(), 1);
  ping->Exit1->trigger();
  EXPECT_FALSE(ping->isVisible());
  EXPECT_FALSE(QFile::exists(IniPath())) << "nothing is saved on exit";
}

// The same stored address is judged in two ways. At startup it counts as an address and is probed;
// once the dialog has been opened and closed, even without saving, the settings say NoAddress and
// a timer tick ends in chNoAddress without a probe.
TEST_F(Forms, StoredBlankAddressIsProbedAtStartButIsNoAddressAfterTheDialog) {
  writeIni("[Tocsin]\nServer Address=000.000.000.000\nServer Name=Blank\nScreen Location=4\nFrequency=60\n");
  create();
  probeResult = 1;
  start();
  TOCSIN_ASSERT_WAIT_UNTIL(probed.size() == size_t(1));
  EXPECT_EQ(probed[0], BlankAddress);
  EXPECT_EQ(ping->ServerSmiley->Mood(), TSmiley::smSad);
  EXPECT_EQ(ping->CheckStatus, chUnreachable);

  DialogScript dialog(setup.get(), ping.get());
  dialog.then([&] { setup->ExitButton->click(); });
  ping->Setup1Click();
  EXPECT_TRUE(MonitorSettings.NoAddress);
  // Calls the timer's handler directly instead of waiting out the 60 seconds of the file.
  ping->Timer1Timer();
  EXPECT_EQ(probed.size(), size_t(1));  // no probe now
  EXPECT_EQ(ping->CheckStatus, chNoAddress);
  EXPECT_EQ(ping->ServerSmiley->Mood(), TSmiley::smSad);
}

// The label gets 10 pixels for each character and the window 50 more: 20 characters give 200 and
// 250. The bell is two UTF-16 units in a QString but one character, so "bell" with its space and
// the bell is 6 characters and 60 pixels, where counting units would give 70.
TEST_F(Forms, FitToNameGivesTenPixelsACharacterPlusFifty) {
  create();
  ping->show();
  struct Case {
    QString name;
    int label;
    int window;
  };
  const Case cases[] = {
      {"Twenty characters!!!", 200, 250},
      {"", 0, 50},
      {"S", 10, 60},
      {QString::fromUtf8("\xF0\x9F\x94\x94 bell"), 60, 110},  // a character outside the BMP counts once
  };
  for (const Case& c : cases) {
    ping->ServerName->setCaption(c.name);
    ping->FitToName();
    EXPECT_EQ(ping->ServerName->width(), c.label) << c.name.toStdString();
    EXPECT_EQ(ping->width(), c.window) << c.name.toStdString();
    EXPECT_EQ(ping->height(), 43);
    EXPECT_EQ(ping->Panel1->geometry(), ping->rect());
  }
}

// A window wider than the screen would put the face off it: the window is the screen's width, in each
// corner, and the name is cut with an ellipsis; a name that just fits keeps the usual geometry.
TEST_F(Forms, ANameWiderThanTheScreenGivesAWindowAsWideAsTheScreenInEachCorner) {
  create();
  ping->show();
  const QRect screen = ping->screen()->geometry();
  // A run that sets TOCSIN_SCREEN_WIDTH expects a screen of just that width; the check stops the
  // test if the platform supplied another one.
  if (qEnvironmentVariableIsSet("TOCSIN_SCREEN_WIDTH"))
    ASSERT_EQ(screen.width(), qEnvironmentVariableIntValue("TOCSIN_SCREEN_WIDTH"));
  // The longest name that keeps the usual geometry. On a screen 1024 wide it is (1024 - 50) / 10 =
  // 97 characters, for a window of 1020; with 98 the window would need 1030, so it is held at 1024
  // and the label at 974.
  const int fits = (screen.width() - 50) / 10;
  struct Case {
    QString name;
    int window;
    bool cut;
  };
  const Case cases[] = {
      {QString(fits, 'n'), 10 * fits + 50, false},
      {QString(fits + 1, 'n'), screen.width(), true},
      {QString(255, 'n'), screen.width(), true},
  };
  for (const Case& c : cases) {
    ping->ServerName->setCaption(c.name);
    ping->FitToName();
    EXPECT_EQ(ping->width(), c.window) << c.name.size();
    EXPECT_EQ(ping->ServerName->width(), c.window - 50) << c.name.size();
    EXPECT_EQ(ping->ServerName->ElideCaption(), c.cut) << c.name.size();
    EXPECT_EQ(ping->ServerName->Caption(), c.name);  // the whole name stays the label's text
    for (qint16 corner : {1, 2, 3, 4}) {
      MonitorSettings.ScreenLocation = corner;
      ping->PlaceInCorner();
      // The face is measured in global coordinates on its own, because it is the part that must
      // stay visible whichever corner the window stands in.
      const QRect face(ping->ServerSmiley->mapToGlobal(QPoint(0, 0)), ping->ServerSmiley->size());
      EXPECT_TRUE(screen.contains(ping->geometry())) << c.name.size() << " in corner " << corner;
      EXPECT_TRUE(screen.contains(face)) << c.name.size() << " in corner " << corner;
    }
  }
}

// Covers the limits of the stored frequency as well: 9000 is held at 3600 seconds and 5 is raised
// to 10, before the conversion to milliseconds.
TEST_F(Forms, StartUpFitsTheStoredNameAndSetsTheIntervalInSeconds) {
  struct Case {
    QByteArray frequency;
    int intervalMs;
  };
  const Case cases[] = {{"66", 66000}, {"3600", 3600000}, {"9000", 3600000}, {"5", 10000}};
  for (const Case& c : cases) {
    writeIni("[Tocsin]\nServer Address=192.0.2.1\nServer Name=Main file server\nFrequency=" + c.frequency +
             "\n");
    create();
    EXPECT_EQ(ping->Timer1.interval(), c.intervalMs) << c.frequency.constData();
    // The interval is set but the timer stays idle until the first check has run.
    EXPECT_FALSE(ping->Timer1.isActive());
    EXPECT_EQ(ping->ServerName->Caption(), "Main file server");
    // "Main file server" has 16 characters, so the width is 16 * 10 + 50 = 210.
    EXPECT_EQ(ping->width(), 210);
    EXPECT_EQ(ping->ServerSmiley->Mood(), TSmiley::smIndifferent);
    // Takes the forms down so that the next pass can create them from a new file. GoogleTest calls
    // TearDown() once more after the body, so it has to bear being called twice.
    TearDown();
  }
}

TEST_F(Forms, PlaceInCornerUsesTheWholeScreen) {
  create();
  ping->ServerName->setCaption("Twenty characters!!!");
  ping->FitToName();
  ping->show();
  const QRect screen = ping->screen()->geometry();
  const int w = screen.width(), h = screen.height();
  const struct {
    qint16 corner;
    QPoint at;
  } cases[] = {{1, {0, 0}}, {2, {w - 250, 0}}, {3, {0, h - 43}}, {4, {w - 250, h - 43}}};
  for (const auto& c : cases) {
    MonitorSettings.ScreenLocation = c.corner;
    // Moved away first, so that a call that did nothing could not pass on the position left by the
    // case before.
    ping->move(100, 100);
    ping->PlaceInCorner();
    // The expected places are relative to the screen, whose own origin need not be (0, 0). A
    // window 250 by 43 in corner 4 of a 1024 by 768 screen stands at (774, 725).
    EXPECT_EQ(ping->pos(), c.at + screen.topLeft()) << "corner " << c.corner;
  }
  MonitorSettings.ScreenLocation = 7;  // out of range: left where it is
  ping->move(100, 100);
  ping->PlaceInCorner();
  EXPECT_EQ(ping->pos(), QPoint(100, 100));
}

TEST_F(Forms, EachActivationMovesTheWindowBackIntoItsCorner) {
  writeIni("[Tocsin]\nServer Address=192.0.2.1\nServer Name=x\nScreen Location=1\n");
  create();
  start();
  TOCSIN_ASSERT_WAIT_UNTIL(probed.size() == size_t(1));
  ping->move(200, 150);
  activateAgain();
  TOCSIN_ASSERT_WAIT_UNTIL(ping->pos() == ping->screen()->geometry().topLeft());
  EXPECT_EQ(probed.size(), size_t(1));  // only the first activation checks
}

TEST_F(Forms, CheckShowsIndifferentFaceDuringTheProbeAndRestartsTheTimerAfterIt) {
  writeIni("[Tocsin]\nServer Address=192.0.2.1\nServer Name=x\nFrequency=10\n");
  create();
  ping->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(ping.get()));
  // The face's paints, and the mood each showed.
  support::PaintCounter faceLog(ping->ServerSmiley);
  std::vector<TSmiley::TMood> painted;
  // Records the mood at each paint, not at each change: a mood that is set but never painted
  // before the probe blocks would not be seen by the user.
  faceLog.onPaint = [&] { painted.push_back(ping->ServerSmiley->Mood()); };

  struct Seen {
    TSmiley::TMood lastPainted;
    bool timerActive;
  };
  std::vector<Seen> seen;
  duringProbe = [&] {
    // smOoh stands for "nothing painted yet"; it differs from the indifferent face expected below,
    // so a missing paint fails the test.
    seen.push_back({painted.empty() ? TSmiley::smOoh : painted.back(), ping->Timer1.isActive()});
    // The length matters for the last check of the loop: a timer started before the probe would
    // have at most 9700 ms of its 10000 left, below the 9900 demanded.
    QTest::qWait(300);  // a probe that takes its time
  };
  for (qint16 result : {qint16(0), qint16(1)}) {
    probeResult = result;
    painted.clear();
    ping->Timer1.setTimerType(Qt::PreciseTimer);  // remainingTime() to the millisecond
    ping->Timer1.start();
    ping->Timer1Timer();
    // One entry more for each pass, 1 and then 2, so each call of the handler makes exactly one
    // probe.
    ASSERT_EQ(seen.size(), size_t(result + 1));
    EXPECT_EQ(seen.back().lastPainted, TSmiley::smIndifferent);  // painted before the probe
    EXPECT_FALSE(seen.back().timerActive);
    ASSERT_FALSE(painted.empty());
    const TSmiley::TMood after = result == 0 ? TSmiley::smHappy : TSmiley::smSad;
    EXPECT_EQ(painted.back(), after);  // painted before PingServer returns
    EXPECT_EQ(ping->ServerSmiley->Mood(), after);
    EXPECT_TRUE(ping->Timer1.isActive());
    // A full interval from the end of the check, not from its start.
    EXPECT_GT(ping->Timer1.remainingTime(), 9900);
  }
}

TEST_F(Forms, NextCheckComesOneIntervalAfterThePreviousEndedNeverEarlier) {
  writeIni("[Tocsin]\nServer Address=192.0.2.1\nServer Name=x\n");
  create();
  QElapsedTimer clock;
  clock.start();
  // Nanoseconds keep the gaps exact; times cut to whole milliseconds could make a gap look up to a
  // millisecond shorter or longer than it was.
  std::vector<std::pair<qint64, qint64>> checks;  // start and end of each probe, in nanoseconds
  duringProbe = [&] {
    const qint64 begin = clock.nsecsElapsed();
    QTest::qWait(150);
    checks.push_back({begin, clock.nsecsElapsed()});
  };
  EXPECT_EQ(ping->Timer1.timerType(), Qt::PreciseTimer);
  // With an interval below the 150 ms of the probe, a timer left running during a check would be
  // due again before it ended, and the gap to the next check would vanish.
  ping->Timer1.setInterval(100);  // shorter than a check
  ping->Timer1.start();
  TOCSIN_ASSERT_WAIT_UNTIL(checks.size() >= 6);
  ping->Timer1.stop();
  for (size_t i = 1; i < checks.size(); ++i) {
    // A coarse timer fires up to 5 percent early; the gap must be the whole interval.
    EXPECT_GE(checks[i].first - checks[i - 1].second, 100'000'000) << "check " << i;
    // From start to start it is the probe's 150 ms plus the full 100 ms interval.
    EXPECT_GE(checks[i].first - checks[i - 1].first, 250'000'000) << "check " << i;
  }
}

TEST_F(Forms, PressingTheFaceShowsSadUntilReleaseWhichRestoresTheMoodOfThePress) {
  writeIni("[Tocsin]\nServer Address=192.0.2.1\nServer Name=x\n");
  create();
  ping->show();
  QWindow* window = ping->windowHandle();
  // Mouse events go to the native window, so the point inside the face is translated to the
  // window's coordinates.
  const QPoint face = ping->ServerSmiley->mapTo(ping.get(), QPoint(13, 13));
  for (Qt::MouseButton button : {Qt::LeftButton, Qt::MiddleButton}) {
    ping->ServerSmiley->setMood(TSmiley::smHappy);
    QTest::mousePress(window, button, {}, face);
    EXPECT_EQ(ping->ServerSmiley->Mood(), TSmiley::smSad);
    // The mood before the press is kept apart from the one shown, and the release restores this
    // saved one.
    EXPECT_EQ(ping->ServerSmiley->SavedMood(), TSmiley::smHappy);
    QTest::mouseRelease(window, button, {}, face);
    EXPECT_EQ(ping->ServerSmiley->Mood(), TSmiley::smHappy);
  }
  // A double-click is a press as well.
  ping->ServerSmiley->setMood(TSmiley::smIndifferent);
  QTest::mouseDClick(window, Qt::LeftButton, {}, face);
  EXPECT_EQ(ping->ServerSmiley->Mood(), TSmiley::smIndifferent);

  // A check while the button is held changes the face; the release brings back the mood of the press.
  ping->ServerSmiley->setMood(TSmiley::smIndifferent);
  QTest::mousePress(window, Qt::LeftButton, {}, face);
  probeResult = 0;
  ping->PingServer();
  EXPECT_EQ(ping->ServerSmiley->Mood(), TSmiley::smHappy);
  QTest::mouseRelease(window, Qt::LeftButton, {}, face);
  EXPECT_EQ(ping->ServerSmiley->Mood(), TSmiley::smIndifferent);
  ping->Timer1.stop();
}

TEST_F(Forms, RightButtonOpensTheMenuAnywhereAndLeavesTheFaceAlone) {
  writeIni("[Tocsin]\nServer Address=192.0.2.1\nServer Name=Some server\n");
  create();
  ping->show();
  const QList<QAction*> items = ping->PopupMenu1->actions();
  ASSERT_EQ(items.size(), 6);
  EXPECT_EQ(items[0], ping->Setup1);
  EXPECT_EQ(ping->Setup1->text(), "&Setup");
  EXPECT_EQ(items[1], ping->NewMonitor1);
  EXPECT_EQ(ping->NewMonitor1->text(), "New &Monitor");
  EXPECT_EQ(items[2], ping->Notify1);
  EXPECT_EQ(ping->Notify1->text(), "&Notify on Change");
  EXPECT_TRUE(ping->Notify1->isCheckable());
  EXPECT_EQ(items[3], ping->Login1);
  EXPECT_EQ(ping->Login1->text(), "Start at &Login");
  EXPECT_TRUE(ping->Login1->isCheckable());
  EXPECT_EQ(items[4], ping->N2);
  EXPECT_TRUE(ping->N2->isSeparator());
  EXPECT_EQ(items[5], ping->Exit1);
  EXPECT_EQ(ping->Exit1->text(), "&Exit");
  QWindow* window = ping->windowHandle();
  // A point on the face, one on the name and one near the window's edge, since a press on a child
  // control must reach the same menu.
  const QPoint places[] = {ping->ServerSmiley->mapTo(ping.get(), QPoint(13, 13)),
                           ping->ServerName->mapTo(ping.get(), QPoint(20, 13)), QPoint(2, 2)};
  for (const QPoint& at : places) {
    ping->ServerSmiley->setMood(TSmiley::smHappy);
    QTest::mousePress(window, Qt::RightButton, {}, at);
    EXPECT_TRUE(ping->PopupMenu1->isVisible());  // at once, on the press
    EXPECT_EQ(ping->ServerSmiley->Mood(), TSmiley::smHappy);
    EXPECT_EQ(ping->PopupMenu1->pos(), ping->mapToGlobal(at));
    // The open menu is the window that receives the release. The point lies outside it, so that
    // the release picks no item.
    QTest::mouseRelease(ping->PopupMenu1->windowHandle(), Qt::RightButton, {}, QPoint(-5, -5));
    ping->PopupMenu1->hide();
    TOCSIN_ASSERT_WAIT_UNTIL(!ping->PopupMenu1->isVisible());
  }
}

TEST_F(Forms, EveryControlOfTheStatusWindowHintsAtTheMenu) {
  create();
  for (QWidget* w : {static_cast<QWidget*>(ping.get()), static_cast<QWidget*>(ping->Panel1),
                     static_cast<QWidget*>(ping->ServerSmiley), static_cast<QWidget*>(ping->ServerName)})
    EXPECT_EQ(w->toolTip(), "Right mouse button for menu.") << w->objectName().toStdString();
  EXPECT_EQ(ping->windowTitle(), "Tocsin Status");
  EXPECT_TRUE(ping->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(ping->Topmost());
  // The window has to be able to take the focus and stay under the window manager: its first check
  // and its return to the corner both hang on activation.
  EXPECT_FALSE(ping->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
  EXPECT_FALSE(ping->windowFlags().testFlag(Qt::X11BypassWindowManagerHint));
}

TEST_F(Forms, SetupSwitchesStayOnTopOffAndBackWithoutHidingOrMovingTheWindow) {
  writeIni("[Tocsin]\nServer Address=192.0.2.1\nServer Name=x\nScreen Location=2\n");
  create();
  start();
  TOCSIN_ASSERT_WAIT_UNTIL(probed.size() == size_t(1));
  const QPoint at = ping->pos();
  // QWidget::setWindowFlags() hides a visible window and can replace its native one. The id, the
  // position and the visibility taken around the dialog show that the switch is made without that.
  const WId id = ping->winId();
  // Each flag starts with the value that fails the test, so a dialog step that never ran cannot
  // pass unnoticed.
  bool topmostDuring = true, visibleDuring = false;
  bool timerDuring = true;
  DialogScript dialog(setup.get(), ping.get());
  dialog.then([&] {
    // Asks both the form and its native window, as the two could disagree after a switch.
    topmostDuring = ping->Topmost() || ping->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
    visibleDuring = ping->isVisible();
    timerDuring = ping->Timer1.isActive();
    setup->ExitButton->click();
  });
  ping->Setup1Click();
  EXPECT_EQ(dialog.opened(), 1);
  EXPECT_FALSE(topmostDuring);
  EXPECT_TRUE(visibleDuring);
  EXPECT_FALSE(timerDuring);
  EXPECT_TRUE(ping->Topmost());
  EXPECT_TRUE(ping->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(ping->isVisible());
  EXPECT_EQ(ping->winId(), id);  // the same native window
  EXPECT_EQ(ping->pos(), at);
  EXPECT_TRUE(ping->Timer1.isActive());
  // Closing the dialog restarts the timer, so the next check comes from a tick and not from Setup
  // itself.
  EXPECT_EQ(probed.size(), size_t(1));  // Setup runs no check
}

TEST_F(Forms, StatusWindowTakesNoInputWhileTheDialogIsOpen) {
  writeIni("[Tocsin]\nServer Address=192.0.2.1\nServer Name=x\n");
  create();
  start();
  TOCSIN_ASSERT_WAIT_UNTIL(probed.size() == size_t(1));
  // Starts as true, so the test fails if the dialog step is never reached.
  bool menuOpened = true;
  DialogScript dialog(setup.get(), ping.get());
  dialog.then([&] {
    QTest::mousePress(ping->windowHandle(), Qt::RightButton, {}, QPoint(2, 2));
    QTest::mouseRelease(ping->windowHandle(), Qt::RightButton, {}, QPoint(2, 2));
    // Delivery is synchronous: a menu that the press opened would be showing now.
    menuOpened = ping->PopupMenu1->isVisible();
    setup->ExitButton->click();
  });
  ping->Setup1Click();
  EXPECT_FALSE(menuOpened);
}

TEST_F(Forms, CornerChosenWithoutSavingChangesNothingSavedMovesTheWindowAtOnce) {
  writeIni("[Tocsin]\nServer Address=192.0.2.1\nServer Name=x\nScreen Location=4\n");
  create();
  start();
  TOCSIN_ASSERT_WAIT_UNTIL(probed.size() == size_t(1));
  const QRect screen = ping->screen()->geometry();
  // QRect::right() and bottom() name the last pixel inside, hence the + 1. On a 1024 by 768 screen
  // the one-character name gives a window 60 wide, at (1023 + 1 - 60, 767 + 1 - 43) = (964, 725).
  const QPoint bottomRight(screen.right() + 1 - ping->width(), screen.bottom() + 1 - ping->height());
  ASSERT_EQ(ping->pos(), bottomRight);

  DialogScript dialog(setup.get(), ping.get());
  dialog.then([&] {
    QTest::mouseClick(setup->TLButton, Qt::LeftButton, {}, QPoint(7, 7));
    // The click changes only the dialog's own choice; MonitorSettings and the window follow after
    // a save.
    EXPECT_EQ(setup->DialogLocation, 1);
    setup->ExitButton->click();
  });
  dialog.then([&] {
    EXPECT_TRUE(setup->BRButton->isChecked());  // reloaded from the file
    QTest::mouseClick(setup->TLButton, Qt::LeftButton, {}, QPoint(7, 7));
    setup->SaveButton->click();
    setup->ExitButton->click();
  });
  ping->Setup1Click();
  EXPECT_EQ(MonitorSettings.ScreenLocation, 4);
  EXPECT_EQ(ping->pos(), bottomRight);
  ping->Setup1Click();
  EXPECT_EQ(MonitorSettings.ScreenLocation, 1);
  EXPECT_EQ(ping->pos(), screen.topLeft());
  EXPECT_TRUE(readIni().contains("Screen Location=1\n"));
}

TEST_F(Forms, TypedIntervalSavedBeforeLeavingTheFieldIsWrittenAsTypedAndClampedInUse) {
  writeIni("[Tocsin]\nServer Address=192.0.2.1\nServer Name=x\n");
  create();
  DialogScript dialog(setup.get(), ping.get());
  dialog.then([&] {
    setup->HowOftenSpin->setFocus();
    // Ctrl+A selects the old number, so the typed digits replace it instead of being added to it.
    QTest::keyClick(setup->HowOftenSpin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(setup->HowOftenSpin, "9000");
    // The value follows the typing at once. Save relies on this, because the field has not lost
    // the focus when the button is clicked.
    EXPECT_EQ(setup->HowOftenSpin->Value(), 9000);
    setup->SaveButton->click();  // as its shortcut does: the spin edit keeps the focus
    EXPECT_TRUE(setup->HowOftenSpin->hasFocus());
    setup->ExitButton->click();
  });
  ping->Setup1Click();
  EXPECT_TRUE(readIni().contains("Frequency=9000\n")) << readIni().constData();
  // The file keeps the 9000 as typed; the limit of 3600 seconds applies to the settings in use and
  // so to the timer.
  EXPECT_EQ(MonitorSettings.Frequency, 3600);
  EXPECT_EQ(ping->Timer1.interval(), 3600000);
}

TEST_F(Forms, ExitStopsTheTimerAndClosesTheStatusWindowAndTheHelp) {
  writeIni("[Tocsin]\nServer Address=192.0.2.1\nServer Name=x\n");
  create();
  start();
  TOCSIN_ASSERT_WAIT_UNTIL(probed.size() == size_t(1));
  SetHelpFile(TOCSIN_SOURCE_DIR "/resources/Tocsin.hlp");
  ASSERT_TRUE(ShowHelpContents(ping.get()));
  // The help must be open before Exit, otherwise the null viewer expected afterwards would prove
  // nothing.
  ASSERT_TRUE(HelpViewer() && HelpViewer()->isVisible());
  ping->Exit1->trigger();
  EXPECT_FALSE(ping->Timer1.isActive());
  EXPECT_FALSE(ping->isVisible());
  // Checked straight after the trigger with no events processed between, so Exit must have given
  // up the viewer by the time it returns.
  EXPECT_EQ(HelpViewer(), nullptr);
  EXPECT_TRUE(readIni().contains("Server Name=x\n"));  // nothing written on exit
}

}  // namespace
