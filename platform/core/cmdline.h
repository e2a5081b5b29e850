#pragma once
// The command line of both programs, read before the application object opens a display, in the manner of
// GNU getopt_long.
//
//   --help, -h      the usage on standard output, exit code 0
//   --version, -v   the version, copyright and licence lines on standard output, exit code 0
//   a wrong command line: one line saying what is wrong, then "Try '<program> --help' for more
//   information." on standard error, exit code 2
//
// Options are read in order, and the first that ends the program decides (--help, --version or an error).
// A long option takes its value as --name=VALUE or as the next argument, a short one as the next argument.
// "--" ends the options. Neither program takes operands.
//
// Qt's own options (-platform, -display, -style and the rest, with one dash or two, a value as the next
// argument) are accepted and left in argv for the application object. A single-dash word that is not one
// of them is an unknown long option, as getopt_long_only takes it.
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace cmdline {

struct Option {
  QString name;  // without dashes
  QString description;
  QString argument;      // the value's name in the usage ("FILE"); empty for a switch
  QChar shortName = {};  // the one-letter form, if any
  // For an option with an argument: what is wrong with a value ("option '--config' ..."), or nullopt.
  std::function<std::optional<QString>(const QString&)> check = {};
};

struct Program {
  QString name;                 // as the user types it: "tocsin"
  QString version;              // "1.0.0"
  QString description;          // one line for the usage
  std::vector<Option> options;  // the program's own switches besides --help and --version
};

struct Result {
  std::optional<int> exitCode;    // set: the program ends at once with this code
  QStringList set;                // the program's own options that were given, each once
  QMap<QString, QString> values;  // option name -> its value, for options with an argument (the last given)
  QString out;                    // printed on standard output
  QString err;                    // printed on standard error
};

// The exit code of a wrong command line.
constexpr int kUsageError = 2;

// Reads args (argv, the program's path first) without printing anything.
Result Parse(const Program& program, const QStringList& args);

// Whether Qt would find a display: DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM set and not empty, or a
// -platform or -display option among args.
bool HasDisplay(const QStringList& args);

// The one line a program prints when it cannot run for want of a desktop session; cause says why.
QString NoDisplayLine(const QString& name, const QString& cause);

// Parse() on argv, prints what it says and gives its exit code; then, without a display, prints
// NoDisplayLine() and gives 1. Until EndStartup(), Qt's messages are held back, and a fatal one (a display
// that cannot be opened, no platform plugin) prints NoDisplayLine() instead, with the first message held as
// its cause, and ends the program with exit code 1 instead of Qt's abort.
// nullopt: go on and create the application object; parsed, when given, receives Parse()'s result.
std::optional<int> Start(const Program& program, int argc, char** argv, Result* parsed = nullptr);

// Called once the application object exists on platform (QGuiApplication::platformName()): the messages
// held back are passed on, but for those of other platforms that were tried first and could not connect;
// Qt's fatal messages abort again.
void EndStartup(const QString& platform = {});

}  // namespace cmdline
