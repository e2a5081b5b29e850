// The three programs' command lines as a user types them: exit codes and the first line each prints (the
// whole text, for a wrong command line), with and without a display, all before a window could open. Then
// the reader itself, on options with a value.
#include "cmdline.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <ostream>

namespace {

// Unopenable: DISPLAY names no X server; NeitherOpens: neither does WAYLAND_DISPLAY name a compositor.
enum class Display { None, Unopenable, NeitherOpens };

// One row of the table below: a program, its arguments and display setting, then the expected
// result. Rows are filled by position, so a new field in the middle would shift every row.
// secondLine comes last and has a default, so rows that check only the first line leave it out.
struct Case {
  const char* name;
  const char* program;
  // Without the program's name, which QProcess supplies itself. No shell is involved, so an empty
  // string reaches the program as an empty argument.
  QStringList args;
  Display display;
  int exitCode;
  const char* stream;  // "out" or "err": where the first line appears; the other stays empty
  const char* firstLine;
  const char* secondLine = nullptr;  // set: the text is these two lines and nothing else
};

// googletest finds this through argument-dependent lookup when it prints a parameter, so it must
// stay in the same namespace as Case. Without it a failure would show the struct as raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// Any name other than "tocsin" and "setup" gives the szdd program, so a misspelt name in a row
// runs szdd rather than failing here.
QString programPath(const char* program) {
  const QString p = QString::fromLatin1(program);
  if (p == "tocsin") return TOCSIN_PROGRAM;
  if (p == "setup") return SETUP_PROGRAM;
  return SZDD_PROGRAM;
}

class CommandLine : public testing::TestWithParam<Case> {};

// Builds the environment for the row, runs the program to its end, then checks the exit code, the
// stream that should carry the text and the one that should stay empty.
TEST_P(CommandLine, ExitCodeAndFirstLine) {
  const Case& c = GetParam();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Clears what the developer's own session sets, so that only the row decides about the display.
  // With an inherited DISPLAY, a Display::None row could open a real window and wait there until
  // the timeout; an inherited QT_QPA_PLATFORM could select a platform that needs no display at
  // all.
  for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"}) env.remove(v);
  // No X server listens on display 59999's socket.
  if (c.display != Display::None) env.insert("DISPLAY", ":59999");
  // A Wayland client looks for a relative socket name inside XDG_RUNTIME_DIR. Both are set, so the
  // lookup goes to the temporary directory, where no such socket is expected, and not to the
  // user's running compositor.
  if (c.display == Display::NeitherOpens) {
    env.insert("WAYLAND_DISPLAY", "no-compositor-59999");
    env.insert("XDG_RUNTIME_DIR", QDir::tempPath());
  }
  // Set to an unusable address rather than removed: with the variable unset, D-Bus libraries may
  // fall back to a default session bus, and the program could then reach the user's own.
  env.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
  QProcess p;
  // Must come before start(), as the environment is handed over when the child is launched.
  p.setProcessEnvironment(env);
  p.start(programPath(c.program), c.args);
  // Ends the test on a timeout, since the exit code and output of a program still running mean
  // nothing. A program that opened a window instead of stopping would end up here.
  ASSERT_TRUE(p.waitForFinished(60000)) << "did not finish";
  const QString out = QString::fromUtf8(p.readAllStandardOutput());
  const QString err = QString::fromUtf8(p.readAllStandardError());
  // Checked along with the exit code because exitCode() is only meaningful after a normal exit,
  // not after a crash.
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << qPrintable(err);
  EXPECT_EQ(p.exitCode(), c.exitCode) << qPrintable(out + err);
  // Anything other than "out" in the row counts as standard error.
  const bool onOut = QLatin1String(c.stream) == QLatin1String("out");
  const QString& shown = onOut ? out : err;
  // With a second line the whole text must match, including both newlines: for setup -x that is
  // "setup: invalid option -- 'x'", a newline, the Try line and a newline. Without one, section()
  // cuts out the text before the first newline, so a help text may go on for any number of lines.
  if (c.secondLine)
    EXPECT_EQ(shown, QString::fromUtf8(c.firstLine) + '\n' + QString::fromUtf8(c.secondLine) + '\n');
  else
    EXPECT_EQ(shown.section('\n', 0, 0), QString::fromUtf8(c.firstLine)) << qPrintable(out + err);
  // Catches stray output too: a library warning on standard error fails a --help row even when the
  // help itself is right.
  EXPECT_EQ(onOut ? err : out, QString()) << "the other stream";
}

// Only the first line of each help text, since the help rows have no second line and the rest is
// not compared.
const char kTocsinUsage[] = "Usage: tocsin [options]";
const char kSetupUsage[] = "Usage: setup [options]";
const char kSzddUsage[] = "Usage: szdd compress [--name NAME] IN OUT";
// The Try lines serve as secondLine in the rows for wrong command lines. They have no newline of
// their own; the test adds it.
const char kTrySzdd[] = "Try 'szdd --help' for more information.";
const char kTryTocsin[] = "Try 'tocsin --help' for more information.";
const char kTrySetup[] = "Try 'setup --help' for more information.";
const char kCopyright[] = "Copyright (C) 2026 The Tocsin developers";

// The exit codes follow one pattern: 0 for help and version, 2 with a Try line for a wrong command
// line, 1 when the command line is right but no display can be used. TocsinConfigFileNoDisplay
// shows the order: its --config value is accepted, so the run gets as far as the display and ends
// with 1, not 2. The same word can differ by program: -bogus is one unrecognized option to tocsin,
// but to szdd a group of short options that fails at 'b'. The lambda makes each row's name part of
// the test's name, so names must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Programs, CommandLine,
    testing::Values(
        Case{"TocsinHelp", "tocsin", {"--help"}, Display::None, 0, "out", kTocsinUsage},
        Case{"TocsinShortHelp", "tocsin", {"-h"}, Display::None, 0, "out", kTocsinUsage},
        Case{"TocsinSingleDashHelp", "tocsin", {"-help"}, Display::None, 0, "out", kTocsinUsage},
        Case{"TocsinVersion", "tocsin", {"--version"}, Display::None, 0, "out", "tocsin 1.0.0"},
        // --help and --version act where they stand, as with getopt_long: what follows is not read.
        Case{"TocsinHelpBeforeAWrongOption",
             "tocsin",
             {"--help", "--bogus"},
             Display::None,
             0,
             "out",
             kTocsinUsage},
        Case{"TocsinWrongOptionBeforeHelp",
             "tocsin",
             {"--bogus", "--help"},
             Display::None,
             2,
             "err",
             "tocsin: unrecognized option '--bogus'",
             kTryTocsin},
        Case{"TocsinUnknownLongOption",
             "tocsin",
             {"--bogus"},
             Display::None,
             2,
             "err",
             "tocsin: unrecognized option '--bogus'",
             kTryTocsin},
        Case{"TocsinUnknownLongOptionWithValue",
             "tocsin",
             {"--bogus=1"},
             Display::None,
             2,
             "err",
             "tocsin: unrecognized option '--bogus=1'",
             kTryTocsin},
        Case{"TocsinSingleDashWordQtDoesNotKnow",
             "tocsin",
             {"-bogus"},
             Display::None,
             2,
             "err",
             "tocsin: unrecognized option '-bogus'",
             kTryTocsin},
        Case{"TocsinUnknownShortOption",
             "tocsin",
             {"-x"},
             Display::None,
             2,
             "err",
             "tocsin: invalid option -- 'x'",
             kTryTocsin},
        // -name is Qt's (the X11 resource name), so its value must follow.
        Case{"TocsinQtOptionWithoutItsValue",
             "tocsin",
             {"--name"},
             Display::None,
             2,
             "err",
             "tocsin: option '--name' requires an argument",
             kTryTocsin},
        Case{"TocsinSwitchWithAValue",
             "tocsin",
             {"--uninstall=yes"},
             Display::None,
             2,
             "err",
             "tocsin: option '--uninstall' doesn't allow an argument",
             kTryTocsin},
        Case{"TocsinOperand",
             "tocsin",
             {"server"},
             Display::None,
             2,
             "err",
             "tocsin: extra operand 'server'",
             kTryTocsin},
        Case{"TocsinOptionAfterTheEndOfOptions",
             "tocsin",
             {"--", "--help"},
             Display::None,
             2,
             "err",
             "tocsin: extra operand '--help'",
             kTryTocsin},
        Case{"TocsinLoneDash",
             "tocsin",
             {"-"},
             Display::None,
             2,
             "err",
             "tocsin: extra operand '-'",
             kTryTocsin},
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
        // --config takes a file: an empty name or a directory is refused before a display is looked for.
        Case{"TocsinConfigEmpty",
             "tocsin",
             {"--config="},
             Display::None,
             2,
             "err",
             "tocsin: option '--config': the settings file's name is empty",
             kTryTocsin},
        Case{"TocsinConfigEmptyArgument",
             "tocsin",
             {"--config", ""},
             Display::None,
             2,
             "err",
             "tocsin: option '--config': the settings file's name is empty",
             kTryTocsin},
        Case{"TocsinConfigDirectory",
             "tocsin",
             {"--config", "/tmp"},
             Display::None,
             2,
             "err",
             "tocsin: option '--config': '/tmp' is a directory, not a settings file",
             kTryTocsin},
        Case{"TocsinConfigDirectoryWithSlash",
             "tocsin",
             {"--config=no-such-dir/"},
             Display::None,
             2,
             "err",
             "tocsin: option '--config': 'no-such-dir/' is a directory, not a settings file",
             kTryTocsin},
        Case{"TocsinConfigWithoutValue",
             "tocsin",
             {"--config"},
             Display::None,
             2,
             "err",
             "tocsin: option '--config' requires an argument",
             kTryTocsin},
        Case{"TocsinConfigFileNoDisplay",
             "tocsin",
             {"--config=/tmp/servers.ini"},
             Display::None,
             1,
             "err",
             "tocsin: needs a desktop session (neither DISPLAY nor WAYLAND_DISPLAY is set); start it from "
             "your "
             "desktop."},
        Case{"SetupHelp", "setup", {"--help"}, Display::None, 0, "out", kSetupUsage},
        Case{"SetupVersion", "setup", {"--version"}, Display::None, 0, "out", "setup 1.0.0"},
        Case{"SetupUnknownLongOption",
             "setup",
             {"--uninstall"},
             Display::None,
             2,
             "err",
             "setup: unrecognized option '--uninstall'",
             kTrySetup},
        Case{"SetupUnknownShortOption",
             "setup",
             {"-x"},
             Display::None,
             2,
             "err",
             "setup: invalid option -- 'x'",
             kTrySetup},
        Case{"SetupQtOptionWithoutItsValue",
             "setup",
             {"-display"},
             Display::None,
             2,
             "err",
             "setup: option '-display' requires an argument",
             kTrySetup},
        Case{"SetupOperand",
             "setup",
             {"/media"},
             Display::None,
             2,
             "err",
             "setup: extra operand '/media'",
             kTrySetup},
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
        Case{"SzddShortHelp", "szdd", {"-h"}, Display::None, 0, "out", kSzddUsage},
        Case{"SzddVersion", "szdd", {"--version"}, Display::None, 0, "out", "szdd 1.0.0"},
        Case{"SzddUnknownOption",
             "szdd",
             {"--bogus"},
             Display::None,
             2,
             "err",
             "szdd: unrecognized option '--bogus'",
             kTrySzdd},
        Case{"SzddSingleDashWord",
             "szdd",
             {"-bogus"},
             Display::None,
             2,
             "err",
             "szdd: invalid option -- 'b'",
             kTrySzdd},
        Case{"SzddUnknownShortOption",
             "szdd",
             {"-x"},
             Display::None,
             2,
             "err",
             "szdd: invalid option -- 'x'",
             kTrySzdd},
        Case{"SzddOptionWithoutItsValue",
             "szdd",
             {"compress", "--name"},
             Display::None,
             2,
             "err",
             "szdd: option '--name' requires an argument",
             kTrySzdd},
        Case{"SzddOperand",
             "szdd",
             {"expand", "a", "b", "x"},
             Display::None,
             2,
             "err",
             "szdd: extra operand 'x'",
             kTrySzdd},
        Case{"SzddNoArguments", "szdd", {}, Display::None, 2, "err", "szdd: missing operand", kTrySzdd}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// --version: the version, the copyright and the licence line, nothing else.
TEST(VersionText, VersionCopyrightAndLicenceLines) {
  // Each program has to answer --version without a display, so both variables that could name one
  // are removed.
  for (const char* program : {"tocsin", "setup", "szdd"}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(programPath(program), {"--version"});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n');
    // Splitting text that ends in a newline gives an empty last element, so "a\nb\nc\n" makes
    // four. Asserted, not just expected, because the lines below index up to lines[3].
    ASSERT_EQ(lines.size(), 4) << program;  // three lines and the final newline
    EXPECT_EQ(lines[0], QString(program) + " 1.0.0");
    EXPECT_EQ(lines[1], kCopyright);
    // Only the start of the licence line is fixed here; the rest of it may change without breaking
    // the test.
    EXPECT_TRUE(lines[2].startsWith("License MIT ")) << qPrintable(lines[2]);
    EXPECT_EQ(lines[3], "");
  }
}

// The reader on a program with an option that takes a value and has a short form.
TEST(Parse, OptionsWithAValue) {
  // The options read as long name, description, value name and short form, as the usage lines
  // checked at the end show. An empty value name makes quiet a switch, and the empty braces leave
  // it without a short form.
  const cmdline::Program program{
      "prog", "1", "test", {{"config", "file", "FILE", 'c'}, {"quiet", "q", "", {}}}};
  // Serves both tables. In the rows that fail, config holds the expected error line, and set stays
  // empty.
  struct ValueCase {
    QStringList args;
    QString config;  // the value read, or the first line of the error
    QStringList set;
  };
  // A repeated option keeps its last value and is listed once: --config=a followed by -c b gives
  // the value "b", with config appearing a single time in set. An empty value after the equals
  // sign still counts as given.
  const ValueCase ok[] = {
      {{"--config=a.ini"}, "a.ini", {"config"}},
      {{"--config", "a.ini"}, "a.ini", {"config"}},
      {{"-c", "a.ini"}, "a.ini", {"config"}},
      {{"--config="}, "", {"config"}},
      // The next argument is the value even when it looks like an option.
      {{"--config", "--quiet"}, "--quiet", {"config"}},
      {{"--config=a", "--quiet", "-c", "b"}, "b", {"config", "quiet"}},
      // Qt's options and their values are skipped over.
      {{"-platform", "offscreen", "--config", "x", "-reverse"}, "x", {"config"}},
  };
  for (const ValueCase& c : ok) {
    // The parser expects the program's name as the first argument, as in argv, so it is put in
    // front of each row.
    const cmdline::Result r = cmdline::Parse(program, QStringList{"prog"} + c.args);
    EXPECT_FALSE(r.exitCode) << qPrintable(c.args.join(' ') + ": " + r.err);
    // This check is what tells --config= from no --config at all: value() below returns an empty
    // string in both cases.
    EXPECT_EQ(r.set, c.set) << qPrintable(c.args.join(' '));
    EXPECT_EQ(r.values.value("config"), c.config) << qPrintable(c.args.join(' '));
    // A switch shows up in set alone and never gets an entry in values, even in the row that
    // passes --quiet.
    EXPECT_EQ(r.values.contains("quiet"), false);
  }
  // This parser accepts no shortened names: --conf=a is refused although only config begins that
  // way, whereas the szdd tool takes --na for --name. The row --=a covers an empty name, which a
  // prefix match would find in every option. The wording also depends on the form used: a long
  // option is quoted with its dashes, a short one is given as a bare letter after two dashes.
  const ValueCase wrong[] = {
      {{"--config"}, "prog: option '--config' requires an argument", {}},
      {{"--quiet", "-c"}, "prog: option requires an argument -- 'c'", {}},
      {{"--quiet=1"}, "prog: option '--quiet' doesn't allow an argument", {}},
      {{"--config", "a", "b"}, "prog: extra operand 'b'", {}},
      {{"--conf=a"}, "prog: unrecognized option '--conf=a'", {}},
      {{"--=a"}, "prog: unrecognized option '--=a'", {}},
  };
  for (const ValueCase& c : wrong) {
    const cmdline::Result r = cmdline::Parse(program, QStringList{"prog"} + c.args);
    EXPECT_EQ(r.exitCode, cmdline::kUsageError) << qPrintable(c.args.join(' '));
    EXPECT_EQ(r.err, c.config + "\nTry 'prog --help' for more information.\n");
    // An error discards what was read before it. In the row --quiet -c, the switch is valid and
    // comes first, yet set must be empty, so a caller cannot act on half a command line.
    EXPECT_TRUE(r.set.isEmpty() && r.values.isEmpty() && r.out.isEmpty());
  }
  // Parse returns the help in out instead of printing it, so it can be checked here without
  // starting a process.
  const QString usage = cmdline::Parse(program, {"prog", "--help"}).out;
  // The newlines at both ends pin the whole line, indentation included. The descriptions line up
  // in one column: "-c, --config FILE" takes 17 characters and is followed by 2 spaces, "--quiet"
  // takes 7 and is followed by 12, so both descriptions start 19 characters after the indent.
  EXPECT_TRUE(usage.contains("\n  -c, --config FILE  file\n")) << qPrintable(usage);
  EXPECT_TRUE(usage.contains("\n  --quiet            q\n")) << qPrintable(usage);
}

}  // namespace
