/*
 * Reads a program's arguments, settles help, version and usage errors, and controls Qt's messages
 * while the application object starts. Start() converts argv, lets Parse() decide, prints the text
 * it gave back, then checks for a display and installs StartupHandler(). The handler and
 * EndStartup() share three function-local statics: the program's name, the handler to restore and
 * the held messages. EndStartup() belongs after a Start() that returned nullopt, once the
 * application object exists; until then messages stay queued and a fatal one ends the process.
 */
#include "cmdline.h"

#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace cmdline {

namespace {

// Qt's own options, taking a value and not (QGuiApplication, QApplication and the xcb platform).
const char* const kQtValued[] = {"platform",        "platformpluginpath",
                                 "platformtheme",   "plugin",
                                 "qwindowgeometry", "qwindowicon",
                                 "qwindowtitle",    "qmljsdebugger",
                                 "session",         "style",
                                 "stylesheet",      "display",
                                 "geometry",        "name",
                                 "title",           "visual"};
const char* const kQtFlags[] = {"reverse", "widgetcount", "sync", "nograb", "dograb", "cmap", "testability"};

QString Usage(const Program& program) {
  std::vector<std::pair<QString, QString>> lines = {
      {QStringLiteral("-h, --help"), QStringLiteral("Show this help and exit.")},
      {QStringLiteral("-v, --version"), QStringLiteral("Show the version and exit.")}};
  for (const Option& o : program.options) {
    QString names = o.shortName.isNull() ? QString() : QStringLiteral("-%1, ").arg(o.shortName);
    names += QStringLiteral("--") + o.name;
    if (!o.argument.isEmpty()) names += QLatin1Char(' ') + o.argument;
    lines.emplace_back(names, o.description);
  }
  // Descriptions start in one column, two blanks past the longest name part and at least 16 wide.
  // "-v, --version" has 13 characters and needs 15, so 16 holds; "-c, --config FILE" has 17 and
  // moves the column to 19.
  qsizetype column = 16;
  for (const auto& line : lines) column = std::max(column, line.first.size() + 2);
  QString text =
      QStringLiteral("Usage: %1 [options]\n%2\n\nOptions:\n").arg(program.name, program.description);
  for (const auto& [names, what] : lines)
    text += QStringLiteral("  %1%2\n").arg(names.leftJustified(column), what);
  text +=
      QStringLiteral("\nQt's own options (-platform, -display, -style and the others) are accepted too.\n");
  return text;
}

QString VersionText(const Program& program) {
  // The two macros must expand to string literals, as they are joined to the format before arg()
  // runs; a "%1" inside them would be replaced too.
  return QStringLiteral("%1 %2\n" TOCSIN_COPYRIGHT "\n" TOCSIN_LICENSE "\n")
      .arg(program.name, program.version);
}

// True for a known name; the assignment inside each return also sets valued, which tells Parse()
// whether to skip the next argument. The whole word is compared, so "platform=xcb" does not match.
bool IsQtOption(QStringView name, bool& valued) {
  for (const char* q : kQtValued)
    if (name == QLatin1String(q)) return valued = true;
  for (const char* q : kQtFlags)
    if (name == QLatin1String(q)) return !(valued = false);
  return false;
}

bool Set(const char* name) {
  return !qEnvironmentVariableIsEmpty(name);
}

QString& programName() {
  static QString name;
  return name;
}

QtMessageHandler& previousHandler() {
  static QtMessageHandler h = nullptr;
  return h;
}

// Qt's messages while the application object starts, replayed by EndStartup(): a display that cannot be
// opened gives one line, with the first of them as its cause.
struct Held {
  QtMsgType type;
  QString category;
  QString message;
};

std::vector<Held>& held() {
  static std::vector<Held> messages;
  return messages;
}

// Stays installed from Start() to EndStartup(). The first held message is taken as the cause
// because Qt's fatal message comes last, after the more specific complaints. _Exit() ends the
// process without running static destructors or exit handlers, hence the explicit flush before it.
void StartupHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg) {
    const QString cause = held().empty() ? message : held().front().message;
    std::fprintf(stderr, "%s\n", qPrintable(NoDisplayLine(programName(), cause)));
    std::fflush(stderr);
    std::_Exit(1);
  }
  held().push_back({type, QString::fromLatin1(context.category), message});
}

}  // namespace

// Walks args once from index 1, with i also moved past any value taken from the next argument.
// Each word is tried as an operand, "--", a Qt option, a long option and last a single letter. An
// unset exitCode in the result means the program goes on.
Result Parse(const Program& program, const QStringList& args) {
  std::vector<Option> options = {{QStringLiteral("help"), {}, {}, u'h'},
                                 {QStringLiteral("version"), {}, {}, u'v'}};
  options.insert(options.end(), program.options.begin(), program.options.end());
  auto byName = [&](QStringView name) -> const Option* {
    for (const Option& o : options)
      if (o.name == name) return &o;
    return nullptr;
  };
  auto byLetter = [&](QChar letter) -> const Option* {
    for (const Option& o : options)
      if (!o.shortName.isNull() && o.shortName == letter) return &o;
    return nullptr;
  };

  Result r;
  // Drops what was gathered so far, so a failed parse never hands out half of the options. Both
  // texts go into one arg() call, which replaces in a single pass: a "%1" typed by the user and
  // quoted in what stays as typed.
  auto wrong = [&](const QString& what) {
    r.err = QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(program.name, what);
    r.exitCode = kUsageError;
    r.set.clear();
    r.values.clear();
    return r;
  };
  // An own option given: --help and --version end the reading at once, as getopt_long's callers do.
  auto take = [&](const Option& o, const std::optional<QString>& value) -> bool {
    if (o.name == QLatin1String("help")) {
      r.out = Usage(program);
      r.exitCode = 0;
      return true;
    }
    if (o.name == QLatin1String("version")) {
      r.out = VersionText(program);
      r.exitCode = 0;
      return true;
    }
    // The check runs before anything is stored, and a refusal ends the reading like any other
    // error. For "--config a --config b" the set holds "config" once and the value is "b".
    if (value && o.check) {
      if (const std::optional<QString> refused = o.check(*value)) {
        wrong(*refused);
        return true;
      }
    }
    if (!r.set.contains(o.name)) r.set << o.name;
    if (value) r.values[o.name] = *value;
    return false;
  };

  bool optionsEnded = false;
  for (qsizetype i = 1; i < args.size(); ++i) {
    const QString& a = args[i];
    // A lone "-" and an empty argument are shorter than two characters and count as operands, as
    // does everything after "--".
    if (optionsEnded || a.size() < 2 || a[0] != u'-')
      return wrong(QStringLiteral("extra operand '%1'").arg(a));
    if (a == QLatin1String("--")) {
      optionsEnded = true;
      continue;
    }
    const bool twoDashes = a.startsWith(QLatin1String("--"));
    const QStringView word = QStringView(a).mid(twoDashes ? 2 : 1);
    bool qtValued = false;
    // Qt's names are tried before the program's own, so an own option must not share a name with
    // them. Qt's value is stepped over without being read, which keeps a value such as ":0" from
    // being taken for an operand.
    if (IsQtOption(word, qtValued)) {
      if (qtValued && ++i >= args.size())
        return wrong(QStringLiteral("option '%1' requires an argument").arg(a));
      continue;
    }
    // Letters cannot be bundled: "-hv" is looked up as the long name "hv". Only a word with two
    // dashes is split at "=", and "--=x" leaves an empty name, which is refused.
    if (twoDashes || word.size() > 1) {
      const qsizetype eq = twoDashes ? word.indexOf(u'=') : -1;
      const QStringView name = eq < 0 ? word : word.left(eq);
      const Option* o = name.isEmpty() ? nullptr : byName(name);
      if (!o) return wrong(QStringLiteral("unrecognized option '%1'").arg(a));
      // The option as typed, without its value, for the messages. In "--config=a.conf" the word is
      // 13 of 15 characters, so the first two, the dashes, are kept and "config" is added.
      const QString typed = a.left(a.size() - word.size()) + name.toString();
      std::optional<QString> value;
      if (o->argument.isEmpty()) {
        if (eq >= 0) return wrong(QStringLiteral("option '%1' doesn't allow an argument").arg(typed));
      } else if (eq >= 0) {
        value = word.mid(eq + 1).toString();
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        return wrong(QStringLiteral("option '%1' requires an argument").arg(typed));
      }
      if (take(*o, value)) return r;
      continue;
    }
    // One short option; its value is the next argument.
    const Option* o = byLetter(word[0]);
    if (!o) return wrong(QStringLiteral("invalid option -- '%1'").arg(word[0]));
    std::optional<QString> value;
    if (!o->argument.isEmpty()) {
      if (i + 1 >= args.size())
        return wrong(QStringLiteral("option requires an argument -- '%1'").arg(word[0]));
      value = args[++i];
    }
    if (take(*o, value)) return r;
  }
  return r;
}

// Looks for the option names only. A display that is named but cannot be opened shows up later as
// Qt's fatal message, which StartupHandler() turns into the same kind of line.
bool HasDisplay(const QStringList& args) {
  if (Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM")) return true;
  for (const QString& a : args)
    for (const char* o : {"-platform", "--platform", "-display", "--display"})
      if (a == QLatin1String(o)) return true;
  return false;
}

QString NoDisplayLine(const QString& name, const QString& cause) {
  return QStringLiteral("%1: needs a desktop session (%2); start it from your desktop.")
      .arg(name, cause.trimmed());
}

std::optional<int> Start(const Program& program, int argc, char** argv, Result* parsed) {
  QStringList args;
  for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  if (args.isEmpty()) args << program.name;
  const Result r = Parse(program, args);
  if (!r.out.isEmpty()) std::fputs(r.out.toLocal8Bit().constData(), stdout);
  if (!r.err.isEmpty()) std::fputs(r.err.toLocal8Bit().constData(), stderr);
  // Comes before the display check, so --help, --version and usage errors work without a desktop
  // session.
  if (r.exitCode) return r.exitCode;
  if (parsed) *parsed = r;
  // Stored apart because StartupHandler() is a plain function and gets nothing but Qt's message.
  programName() = program.name;
  if (!HasDisplay(args)) {
    const QString cause = QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set");
    std::fprintf(stderr, "%s\n", qPrintable(NoDisplayLine(program.name, cause)));
    return 1;
  }
  previousHandler() = qInstallMessageHandler(StartupHandler);
  return std::nullopt;
}

void EndStartup(const QString& platform) {
  // Null when the startup handler is not installed, so a call without Start(), or a second one,
  // does nothing.
  if (!previousHandler()) return;
  // The old handler must be back before the replay; otherwise each message would return to
  // StartupHandler() and be appended to the list being walked.
  qInstallMessageHandler(previousHandler());
  previousHandler() = nullptr;
  for (const auto& [type, category, message] : held()) {
    // A platform tried before the one in use failed to connect: its complaint is no longer news.
    bool tried = false;
    for (const char* other : {"xcb", "wayland"}) {
      if (platform == QLatin1String(other)) continue;
      const QString plugin = QStringLiteral("\"%1\"").arg(QLatin1String(other));
      // With "xcb" in use, a message of category "qt.qpa.wayland" is dropped, and so is one of
      // "qt.qpa.plugin" that has "wayland" in double quotes.
      tried = tried || category.startsWith(QLatin1String("qt.qpa.") + QLatin1String(other)) ||
              (category == QLatin1String("qt.qpa.plugin") && message.contains(plugin));
    }
    if (tried) continue;
    // The text is passed as an argument to "%s", so percent signs in it are not read as formats.
    // Fatal messages never get here, since StartupHandler() ends the process on them.
    switch (type) {
      case QtDebugMsg:
        qDebug("%s", qPrintable(message));
        break;
      case QtInfoMsg:
        qInfo("%s", qPrintable(message));
        break;
      case QtWarningMsg:
        qWarning("%s", qPrintable(message));
        break;
      default:
        qCritical("%s", qPrintable(message));
        break;
    }
  }
  held().clear();
}

}  // namespace cmdline
