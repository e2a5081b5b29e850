#pragma once
// The command line of both programs, read before the application object opens a display.
//
//   --help, -h      the usage on standard output, exit code 0
//   --version, -v   "<program> <version>" on standard output, exit code 0
//   an unknown option or an argument: the error and the usage on standard error, exit code 2
//
// Qt's own options (-platform, -display, -style and the rest, with one dash or two) are accepted and left
// in argv for the application object.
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
  QString valueName;  // set: the option takes a value (--name VALUE or --name=VALUE)
  // For an option with a value: the reason the value is refused, or nullopt when it is fine.
  std::function<std::optional<QString>(const QString&)> check;
};

struct Program {
  QString name;                 // as the user types it: "tocsin"
  QString version;              // "1.0.0"
  QString description;          // one line for the usage
  std::vector<Option> options;  // the program's own switches besides --help and --version
};

struct Result {
  std::optional<int> exitCode;    // set: the program ends at once with this code
  QStringList set;                // the program's own switches that were given
  QMap<QString, QString> values;  // the values of the given options that take one
  QString out;                    // printed on standard output
  QString err;                    // printed on standard error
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
// nullopt: go on and create the application object; set and values, when given, receive the options.
std::optional<int> Start(const Program& program, int argc, char** argv, QStringList* set = nullptr,
                         QMap<QString, QString>* values = nullptr);

// Called once the application object exists: the messages held back are passed on, and Qt's fatal
// messages abort again.
void EndStartup();

}  // namespace cmdline
