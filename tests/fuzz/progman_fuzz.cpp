// Program-manager command parser, the file-name and Desktop Entry escapes it feeds, and the group-reply
// splitter: every input must parse without fault, and every escape must read back to its input.
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "ProgManConv.h"
#include "desktopentry.h"
#include "desktopmenu.h"
#include "progman.h"
#include "text.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// Reads a SafeName short form back; a long form ("__" and a hash) cannot be read back.
std::optional<QByteArray> unsafe(const QString& s) {
  if (s.contains("__")) return std::nullopt;
  QByteArray out;
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i] != '_') {
      out += char(s[i].unicode());
      continue;
    }
    check(i + 2 < s.size());
    out += char(s.mid(i + 1, 2).toInt(nullptr, 16));
    i += 2;
  }
  return out;
}

void checkSafe(const QString& name) {
  const QString s = desktopmenu::SafeName(name);
  check(s.size() <= 80 && !s.contains('.') && !s.contains('/') && !s.contains('-'));
  for (QChar c : s) check(c == '_' || (c.unicode() < 128 && c.isLetterOrNumber()));
  if (const auto back = unsafe(s)) check(*back == name.toUtf8());
}

// The Exec value read as a desktop-entry reader does: string escapes, quotes, then "%%".
void checkExec(const QString& path) {
  const QString v = desktopentry::ExecArgument(path);
  QString unstring;
  for (qsizetype i = 0; i < v.size(); ++i) {
    if (v[i] == '\\') {
      check(i + 1 < v.size() && v[i + 1] == '\\');
      ++i;
    }
    unstring += v[i];
  }
  check(unstring.size() >= 2 && unstring.front() == '"' && unstring.back() == '"');
  QString arg;
  for (qsizetype i = 1; i + 1 < unstring.size(); ++i) {
    QChar c = unstring[i];
    check(c != '"' && c != '`' && c != '$');  // never bare inside the quotes
    if (c == '\\')
      c = unstring[++i];
    else if (c == '%')
      check(unstring[++i] == '%');
    arg += c;
  }
  check(arg == path);
}

// An item's command line: the quoted form reads back to its text; any other text is one program.
void checkCommandLine(const QString& commandLine) {
  const desktopmenu::CommandLine split = desktopmenu::SplitCommandLine(commandLine);
  if (split.program == commandLine && split.arguments.isEmpty()) return;
  QString back = QuotedProgram(split.program);
  for (const QString& a : split.arguments) {
    check(!a.isEmpty());
    for (QChar c : a) check(c == '-' || (c.unicode() < 128 && c.isLetterOrNumber()));
    back += ' ' + a;
  }
  check(back == commandLine);
  checkExec(split.program);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  if (const auto c = progman::ParseCommand(bytes)) {
    const QString whole =
        QString::fromUtf8(bytes.left(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0')));
    check(whole.endsWith(")]"));
    if (c->kind == progman::Command::Kind::CreateGroup) {
      check(whole.mid(13, whole.size() - 15) == c->group);
      checkSafe(c->group);
    } else {
      check(!c->title.contains(','));
      checkSafe(c->title);
      checkExec(c->commandLine);
      checkCommandLine(c->commandLine);
      check(c->icon.isEmpty() || desktopmenu::IconAcceptable(c->icon));
      if (desktopmenu::Acceptable(c->title)) check(!desktopentry::StringValue(c->title).contains('\n'));
    }
  }
  // Whatever the program's path holds, the uninstall item gives it exactly one argument.
  const QString path = QString::fromUtf8(bytes);
  if (!path.isEmpty()) {
    const auto split = desktopmenu::SplitCommandLine(QuotedProgram(path) + " --uninstall");
    check(split.program == path && split.arguments == QStringList{"--uninstall"});
  }
  const QStringList names = SplitGroupReply(bytes);
  for (const QString& n : names)
    check(text::CodePointCount(n) <= 255 && !n.contains('\r') && !n.contains('\n'));
  return 0;
}
