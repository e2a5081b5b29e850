// The three programs' command lines as a user types them: exit codes and the first line each prints, with
// and without a display, all before a window could open.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <ostream>

namespace {

// Unopenable: DISPLAY names no X server; NeitherOpens: neither does WAYLAND_DISPLAY name a compositor.
enum class Display { None, Unopenable, NeitherOpens };

struct Case {
  const char* name;
  const char* program;
  QStringList args;
  Display display;
  int exitCode;
  const char* stream;  // "out" or "err": where the first line appears; the other stays empty
  const char* firstLine;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

QString programPath(const char* program) {
  const QString p = QString::fromLatin1(program);
  if (p == "tocsin") return TOCSIN_PROGRAM;
  if (p == "setup") return SETUP_PROGRAM;
  return SZDD_PROGRAM;
}

class CommandLine : public testing::TestWithParam<Case> {};

TEST_P(CommandLine, ExitCodeAndFirstLine) {
  const Case& c = GetParam();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"}) env.remove(v);
  // No X server listens on display 59999's socket.
  if (c.display != Display::None) env.insert("DISPLAY", ":59999");
  if (c.display == Display::NeitherOpens) {
    env.insert("WAYLAND_DISPLAY", "no-compositor-59999");
    env.insert("XDG_RUNTIME_DIR", QDir::tempPath());
  }
  env.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(programPath(c.program), c.args);
  ASSERT_TRUE(p.waitForFinished(60000)) << "did not finish";
  const QString out = QString::fromUtf8(p.readAllStandardOutput());
  const QString err = QString::fromUtf8(p.readAllStandardError());
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << qPrintable(err);
  EXPECT_EQ(p.exitCode(), c.exitCode) << qPrintable(out + err);
  const bool onOut = QLatin1String(c.stream) == QLatin1String("out");
  const QString& shown = onOut ? out : err;
  EXPECT_EQ(shown.section('\n', 0, 0), QString::fromUtf8(c.firstLine)) << qPrintable(out + err);
  EXPECT_EQ(onOut ? err : out, QString()) << "the other stream";
}

const char kTocsinUsage[] = "Usage: tocsin [options]";
const char kSetupUsage[] = "Usage: setup [options]";
const char kSzddUsage[] = "usage: szdd compress [--name NAME] IN OUT | szdd expand IN OUT";

INSTANTIATE_TEST_SUITE_P(
    Programs, CommandLine,
    testing::Values(
        Case{"TocsinHelp", "tocsin", {"--help"}, Display::None, 0, "out", kTocsinUsage},
        Case{"TocsinShortHelp", "tocsin", {"-h"}, Display::None, 0, "out", kTocsinUsage},
        Case{"TocsinVersion", "tocsin", {"--version"}, Display::None, 0, "out", "tocsin 1.0.0"},
        Case{"TocsinUnknownOption",
             "tocsin",
             {"--frobnicate"},
             Display::None,
             2,
             "err",
             "tocsin: Unknown option 'frobnicate'."},
        Case{"TocsinArgument",
             "tocsin",
             {"server"},
             Display::None,
             2,
             "err",
             "tocsin: Unexpected argument 'server'."},
        Case{"TocsinNoDisplay",
             "tocsin",
             {},
             Display::None,
             1,
             "err",
             "tocsin: needs a desktop session (neither DISPLAY nor WAYLAND_DISPLAY is set); start it from "
             "your "
             "desktop."},
        Case{"TocsinUninstallNoDisplay",
             "tocsin",
             {"--uninstall"},
             Display::None,
             1,
             "err",
             "tocsin: needs a desktop session (neither DISPLAY nor WAYLAND_DISPLAY is set); start it from "
             "your "
             "desktop."},
        Case{"TocsinDisplayCannotOpen",
             "tocsin",
             {},
             Display::Unopenable,
             1,
             "err",
             "tocsin: needs a desktop session (could not connect to display :59999); start it from your "
             "desktop."},
        // Both named, neither opens: X11 is tried first, and its failure is the cause.
        Case{"TocsinNeitherDisplayOpens",
             "tocsin",
             {},
             Display::NeitherOpens,
             1,
             "err",
             "tocsin: needs a desktop session (could not connect to display :59999); start it from your "
             "desktop."},
        Case{"SetupNeitherDisplayOpens",
             "setup",
             {},
             Display::NeitherOpens,
             1,
             "err",
             "setup: needs a desktop session (could not connect to display :59999); start it from your "
             "desktop."},
        // Qt's own options pass the parser and reach Qt, which then tries the display and the platform named.
        Case{"TocsinQtDisplayOption",
             "tocsin",
             {"-display", ":59999"},
             Display::None,
             1,
             "err",
             "tocsin: needs a desktop session (could not connect to display :59999); start it from your "
             "desktop."},
        Case{"TocsinQtPlatformOption",
             "tocsin",
             {"-platform", "nosuch"},
             Display::None,
             1,
             "err",
             "tocsin: needs a desktop session (Could not find the Qt platform plugin \"nosuch\" in \"\"); "
             "start it "
             "from your desktop."},
        Case{"TocsinQtOptionThenHelp",
             "tocsin",
             {"-style", "fusion", "--help"},
             Display::None,
             0,
             "out",
             kTocsinUsage},
        Case{"SetupHelp", "setup", {"--help"}, Display::None, 0, "out", kSetupUsage},
        Case{"SetupVersion", "setup", {"--version"}, Display::None, 0, "out", "setup 1.0.0"},
        Case{"SetupUnknownOption",
             "setup",
             {"--uninstall"},
             Display::None,
             2,
             "err",
             "setup: Unknown option 'uninstall'."},
        Case{
            "SetupNoDisplay",
            "setup",
            {},
            Display::None,
            1,
            "err",
            "setup: needs a desktop session (neither DISPLAY nor WAYLAND_DISPLAY is set); start it from your "
            "desktop."},
        Case{"SetupDisplayCannotOpen",
             "setup",
             {},
             Display::Unopenable,
             1,
             "err",
             "setup: needs a desktop session (could not connect to display :59999); start it from your "
             "desktop."},
        Case{"SzddHelp", "szdd", {"--help"}, Display::None, 0, "out", kSzddUsage},
        Case{"SzddVersion", "szdd", {"--version"}, Display::None, 0, "out", "szdd 1.0.0"},
        Case{"SzddUnknownOption", "szdd", {"--frobnicate"}, Display::None, 2, "err", kSzddUsage},
        Case{"SzddNoArguments", "szdd", {}, Display::None, 2, "err", kSzddUsage}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
