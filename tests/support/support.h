#pragma once
// Shared test helpers: prerequisites, temporary XDG homes, message-box answers.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <vector>

#include "messagebox.h"

namespace support {

// True when CI=true: a missing prerequisite then fails a test instead of skipping it.
bool InCi();

// Skips the test locally, fails it in CI, when a prerequisite is missing.
#define TOCSIN_REQUIRE(cond, what)                                         \
  do {                                                                     \
    if (!(cond)) {                                                         \
      if (::support::InCi()) FAIL() << "missing prerequisite: " << (what); \
      GTEST_SKIP() << "missing prerequisite: " << (what);                  \
    }                                                                      \
  } while (0)

// Wait for a condition while events are processed, and fail the test when it does not come in time. (Qt's
// QTRY_ macros report to Qt Test's own result log: inside a GoogleTest case their failure goes unseen.)
#define TOCSIN_WAIT_UNTIL_MS(cond, ms) \
  EXPECT_TRUE(QTest::qWaitFor([&] { return bool(cond); }, (ms))) << "timed out waiting for " #cond
#define TOCSIN_WAIT_UNTIL(cond) TOCSIN_WAIT_UNTIL_MS(cond, 5000)
// The same, ending the test at once when the condition does not come (for steps that later ones rely on).
#define TOCSIN_ASSERT_WAIT_UNTIL(cond) \
  ASSERT_TRUE(QTest::qWaitFor([&] { return bool(cond); }, 5000)) << "timed out waiting for " #cond
#define TOCSIN_WAIT_EQ(a, b)                                 \
  do {                                                       \
    (void)QTest::qWaitFor([&] { return (a) == (b); }, 5000); \
    EXPECT_EQ(a, b);                                         \
  } while (0)

// Path of an executable on PATH, or empty.
QString FindProgram(const QString& name);

// tests/support/session-bus: runs its arguments as a command on a private session bus of the project's own
// configuration.
QString SessionBusScript();

// A file's bytes, or the text "<unreadable PATH>" when it cannot be read (so a comparison fails visibly).
QByteArray ReadFile(const QString& path);
// Writes bytes to path, replacing its contents; true when every byte was written.
bool WriteFile(const QString& path, const QByteArray& bytes);

// Sets one environment variable (nullopt: unsets it) for a scope.
class EnvVar {
 public:
  EnvVar(const char* name, const std::optional<QByteArray>& value);
  ~EnvVar();
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  const char* name_;
  QByteArray old_;
};

// The environment of a test binary, set for its lifetime before anything reads it: HOME and the XDG base
// directories (XDG_CONFIG_DIRS and XDG_DATA_DIRS too, empty) in a temporary directory of its own, the cache
// (XDG_CACHE_HOME: fontconfig's) in the build tree, the font configuration tests/support/fonts.conf, the
// C.UTF-8 locale, and no session or accessibility bus (a test that needs a bus starts its own with
// tests/support/session-bus). The desktop session's choices of desktop and Qt theme are cleared.
class TestEnvironment {
 public:
  TestEnvironment();
  TestEnvironment(const TestEnvironment&) = delete;
  TestEnvironment& operator=(const TestEnvironment&) = delete;

 private:
  QTemporaryDir dir_;
};

// Points HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_STATE_HOME and XDG_RUNTIME_DIR at a fresh temporary
// directory for its lifetime.
class TempHome {
 public:
  TempHome();
  ~TempHome();
  QString path() const { return dir_.path(); }
  QString config() const { return dir_.path() + "/.config"; }
  QString data() const { return dir_.path() + "/.local/share"; }
  QString state() const { return dir_.path() + "/.local/state"; }

 private:
  QTemporaryDir dir_;
  std::vector<std::pair<QByteArray, QByteArray>> saved_;
};

// Records every message box and answers each from a queue (default: the first button offered).
class BoxRecorder {
 public:
  BoxRecorder();
  ~BoxRecorder();
  void answer(QMessageBox::StandardButton b) { answers_.push_back(b); }
  const std::vector<msgbox::Shown>& shown() const { return shown_; }

 private:
  std::vector<msgbox::Shown> shown_;
  std::vector<QMessageBox::StandardButton> answers_;
};

}  // namespace support
