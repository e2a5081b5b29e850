/*
 * Talks to the program manager over DDE. One short conversation fetches the group names; another,
 * kept by the registration object, carries the bracketed commands that the string functions here
 * build. OpenRegistration has to come before SendProgManCommand, which leaves the outcome of each
 * command in result_.
 */
#include "ProgManConv.h"

#include <cerrno>

#include "progman.h"
#include "text.h"

QStringList SplitGroupReply(const QByteArray& reply) {
  qsizetype end = 0;
  while (end < reply.size() && reply.at(end) != '\0' && reply.at(end) != '\x1A') ++end;
  const QString t = text::DecodeUtf8OrCp1252(reply.left(end));
  QStringList names;
  qsizetype start = 0;
  for (qsizetype i = 0; i < t.size(); ++i) {
    const QChar c = t.at(i);
    if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) continue;
    names << text::Cut(t.mid(start, i - start));
    // CR LF counts as one break: in "A\r\nB" i moves from 1 to 2, and the next name starts at 3.
    if (c == QLatin1Char('\r') && i + 1 < t.size() && t.at(i + 1) == QLatin1Char('\n')) ++i;
    start = i + 1;
  }
  // A last line without a break still counts, while a trailing break adds no empty name.
  if (start < t.size()) names << text::Cut(t.mid(start));
  return names;
}

QStringList ListProgramGroups() {
  TDdeClientConv conv;
  conv.SetConnectMode(TDataMode::ddeManual);
  conv.SetLink(QStringLiteral("PROGMAN"), QStringLiteral("PROGMAN"));
  // A failed link and a missing reply both give an empty list, just as an empty reply does.
  if (!conv.OpenLink()) return {};
  const std::optional<QByteArray> reply = conv.RequestData(QStringLiteral("Groups"));
  conv.CloseLink();
  return reply ? SplitGroupReply(*reply) : QStringList{};
}

QString GroupCommand(const QString& group) {
  return "[CreateGroup(" + group + ")]";
}

QString ItemCommand(const QString& dirEndingInSlash, const QString& itemFile, const QString& itemTitle,
                    const QString& icon) {
  return "[AddItem(" + dirEndingInSlash + itemFile + "," + itemTitle + (icon.isEmpty() ? "" : "," + icon) +
         ")]";
}

// Quotes and backslashes inside the path get a backslash, so a"b becomes "a\"b".
QString QuotedProgram(const QString& path) {
  QString q = QStringLiteral("\"");
  for (const QChar c : path) {
    if (c == QLatin1Char('"') || c == QLatin1Char('\\')) q += QLatin1Char('\\');
    q += c;
  }
  return q + QLatin1Char('"');
}

QString UninstallItemCommand(const QString& program, const QString& title, const QString& icon) {
  return "[AddItem(" + QuotedProgram(program) + " --uninstall," + title + "," + icon + ")]";
}

TProgManRegistration::TProgManRegistration() {
  DDEClient_.SetLink(QStringLiteral("ProgMan"), QString());
}

void TProgManRegistration::OpenRegistration() {
  DDEClient_.OpenLink();
}

bool TProgManRegistration::SendProgManCommand(const QString& command) {
  const atomicfile::Result unanswered{ENOTCONN, "No program manager answers"};
  // Without an open link nothing is sent, and the command fails with ENOTCONN.
  if (!DDEClient_.IsOpen()) {
    result_ = unanswered;
    return false;
  }
  const bool done = DDEClient_.ExecuteMacro(command.toUtf8());
  result_ = done ? atomicfile::Result{} : progman::LastCommandResult();
  // A program manager other than ours tells no cause.
  if (!done && result_.ok()) result_ = {ECANCELED, "The program manager did not carry out the command"};
  return done;
}

void TProgManRegistration::CloseRegistration() {
  DDEClient_.CloseLink();
}
