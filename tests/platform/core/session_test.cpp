/*
 * Checks the choice of Qt's platform plugin from three environment variables, first as a table
 * over all eight on/off combinations, then through the real process environment, which the second
 * test changes step by step and puts back at its end.
 */
#include "session.h"

#include <gtest/gtest.h>

namespace {

TEST(PlatformChoice, EveryCombinationOfTheSessionVariables) {
  struct Case {
    bool display, wayland, qpa;
    const char* want;  // "" leaves QT_QPA_PLATFORM alone
  };
  const Case cases[] = {
      {false, false, false, ""},
      {true, false, false, "xcb"},
      {false, true, false, "wayland"},
      // Both offered: X11, where corners and stay-on-top work; Wayland when the X display cannot be opened.
      {true, true, false, "xcb;wayland"},
      {false, false, true, ""},
      {true, false, true, ""},
      {false, true, true, ""},
      {true, true, true, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(session::ChoosePlatform({c.display, c.wayland, c.qpa}), QByteArray(c.want))
        << "DISPLAY " << c.display << " WAYLAND_DISPLAY " << c.wayland << " QT_QPA_PLATFORM " << c.qpa;
}

TEST(PlatformChoice, AppliedToTheEnvironmentKeepsTheUsersChoice) {
  const QByteArray saved[] = {qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"), qgetenv("QT_QPA_PLATFORM")};
  qputenv("DISPLAY", ":9");
  qputenv("WAYLAND_DISPLAY", "wayland-9");
  qunsetenv("QT_QPA_PLATFORM");
  session::ApplyPlatformChoice();
  EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), "xcb;wayland");
  qputenv("QT_QPA_PLATFORM", "offscreen");
  session::ApplyPlatformChoice();
  EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), "offscreen");
  // With DISPLAY gone only Wayland is on offer, so the result differs from the first call's.
  qunsetenv("DISPLAY");
  qputenv("QT_QPA_PLATFORM", "");  // empty counts as unset
  session::ApplyPlatformChoice();
  EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), "wayland");
  // qgetenv gives a null array for an unset variable but an empty one for a variable set to
  // nothing, so isNull tells which of the two to restore.
  const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
  for (int i = 0; i < 3; ++i) saved[i].isNull() ? qunsetenv(names[i]) : qputenv(names[i], saved[i]);
}

}  // namespace
