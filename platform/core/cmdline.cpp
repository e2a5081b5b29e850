#include "cmdline.h"

#include <QCommandLineParser>
#include <QtGlobal>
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
  QString text =
      QStringLiteral("Usage: %1 [options]\n%2\n\nOptions:\n").arg(program.name, program.description);
  auto line = [&](const QString& names, const QString& what) {
    text += QStringLiteral("  %1%2\n").arg(names.leftJustified(16), what);
  };
  line(QStringLiteral("-h, --help"), QStringLiteral("Show this help and exit."));
  line(QStringLiteral("-v, --version"), QStringLiteral("Show the version and exit."));
  for (const Option& o : program.options) line(QStringLiteral("--") + o.name, o.description);
  text +=
      QStringLiteral("\nQt's own options (-platform, -display, -style and the others) are accepted too.\n");
  return text;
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

Result Parse(const Program& program, const QStringList& args) {
  QCommandLineParser parser;
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
  const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
  parser.addOption(help);
  parser.addOption(version);
  for (const Option& o : program.options) parser.addOption(QCommandLineOption(o.name));
  for (const char* name : kQtValued)
    parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value")));
  for (const char* name : kQtFlags) parser.addOption(QCommandLineOption(QString::fromLatin1(name)));

  Result r;
  if (!parser.parse(args)) {
    r.err = QStringLiteral("%1: %2\n\n%3").arg(program.name, parser.errorText(), Usage(program));
    r.exitCode = 2;
    return r;
  }
  if (parser.isSet(help)) {
    r.out = Usage(program);
    r.exitCode = 0;
    return r;
  }
  if (parser.isSet(version)) {
    r.out = QStringLiteral("%1 %2\n").arg(program.name, program.version);
    r.exitCode = 0;
    return r;
  }
  if (!parser.positionalArguments().isEmpty()) {
    r.err = QStringLiteral("%1: Unexpected argument '%2'.\n\n%3")
                .arg(program.name, parser.positionalArguments().first(), Usage(program));
    r.exitCode = 2;
    return r;
  }
  for (const Option& o : program.options)
    if (parser.isSet(o.name)) r.set << o.name;
  return r;
}

bool HasDisplay(const QStringList& args) {
  if (Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM")) return true;
  for (const QString& a : args)
    for (const char* o : {"-platform", "--platform", "-display", "--display"})
      if (a == QLatin1String(o) || a.startsWith(QLatin1String(o) + QLatin1Char('='))) return true;
  return false;
}

QString NoDisplayLine(const QString& name, const QString& cause) {
  return QStringLiteral("%1: needs a desktop session (%2); start it from your desktop.")
      .arg(name, cause.trimmed());
}

std::optional<int> Start(const Program& program, int argc, char** argv, QStringList* set) {
  QStringList args;
  for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  if (args.isEmpty()) args << program.name;
  const Result r = Parse(program, args);
  if (!r.out.isEmpty()) std::fputs(r.out.toLocal8Bit().constData(), stdout);
  if (!r.err.isEmpty()) std::fputs(r.err.toLocal8Bit().constData(), stderr);
  if (r.exitCode) return r.exitCode;
  if (set) *set = r.set;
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
  if (!previousHandler()) return;
  qInstallMessageHandler(previousHandler());
  previousHandler() = nullptr;
  for (const auto& [type, category, message] : held()) {
    // A platform tried before the one in use failed to connect: its complaint is no longer news.
    bool tried = false;
    for (const char* other : {"xcb", "wayland"}) {
      if (platform == QLatin1String(other)) continue;
      const QString plugin = QStringLiteral("\"%1\"").arg(QLatin1String(other));
      tried = tried || category.startsWith(QLatin1String("qt.qpa.") + QLatin1String(other)) ||
              (category == QLatin1String("qt.qpa.plugin") && message.contains(plugin));
    }
    if (tried) continue;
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
