#pragma once
// The command line of both programs, read before the application object opens a display.
//
//   --help, -h      the usage on standard output, exit code 0
//   --version, -v   "<program> <version>" on standard output, exit code 0
//   an unknown option or an argument: the error and the usage on standard error, exit code 2
//
// Qt's own options (-platform, -display, -style and the rest, with one dash or two) are accepted and left
// in argv for the application object.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace cmdline {

struct Option {
  QString name;  // without dashes
  QString description;
};

struct Program {
  QString name;                 // as the user types it: "tocsin"
  QString version;              // "1.0.0"
  QString description;          // one line for the usage
  std::vector<Option> options;  // the program's own switches besides --help and --version
};

struct Result {
  std::optional<int> exitCode;  // set: the program ends at once with this code
  QStringList set;              // the program's own switches that were given
  QString out;                  // printed on standard output
  QString err;                  // printed on standard error
};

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
// nullopt: go on and create the application object; set, when given, receives the switches.
std::optional<int> Start(const Program& program, int argc, char** argv, QStringList* set = nullptr);

// Called once the application object exists on platform (QGuiApplication::platformName()): the messages
// held back are passed on, but for those of other platforms that were tried first and could not connect;
// Qt's fatal messages abort again.
void EndStartup(const QString& platform = {});

}  // namespace cmdline
