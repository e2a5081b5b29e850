/*
 * Reads single values from desktop entry files and escapes values for writing them. Value() scans
 * line by line and passes the match through Unescape(); StringValue() is the reverse step for
 * plain strings. ExecArgument() applies two layers, the quoting of the Exec key and then the
 * string escape, and returns text that must not go through StringValue() again.
 */
#include "desktopentry.h"

#include <QFile>
#include <QStringList>

namespace desktopentry {

namespace {
constexpr qint64 kReadMax = 1 << 20;  // larger files are not desktop entries of ours or of a menu
}

QString Unescape(const QString& v) {
  QString out;
  out.reserve(v.size());
  for (qsizetype i = 0; i < v.size(); ++i) {
    const QChar c = v.at(i);
    // A backslash at the very end has nothing to escape and is kept.
    if (c != QLatin1Char('\\') || i + 1 == v.size()) {
      out += c;
      continue;
    }
    const QChar e = v.at(++i);
    switch (e.unicode()) {
      case 's':
        out += QLatin1Char(' ');
        break;
      case 'n':
        out += QLatin1Char('\n');
        break;
      case 't':
        out += QLatin1Char('\t');
        break;
      case 'r':
        out += QLatin1Char('\r');
        break;
      case '\\':
        out += QLatin1Char('\\');
        break;
      default:
        out += c;
        out += e;
        break;
    }
  }
  return out;
}

std::optional<QString> Value(const QString& path, const QString& key) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly) || f.size() > kReadMax) return std::nullopt;
  bool inEntry = false;
  for (QString line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
    // Trimming also removes the "\r" of files with CRLF line ends.
    line = line.trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      inEntry = line == QLatin1String("[Desktop Entry]");
      continue;
    }
    if (!inEntry) continue;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // The key must match exactly, so "Name" does not pick up "Name[de]".
    if (eq > 0 && line.left(eq).trimmed() == key) return Unescape(line.mid(eq + 1).trimmed());
  }
  return std::nullopt;
}

QString StringValue(const QString& value) {
  QString out = value;
  // Has to come before the blanks are replaced, or the backslash of each "\s" would be doubled as
  // well.
  out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
  qsizetype lead = 0;
  while (lead < out.size() && out.at(lead) == QLatin1Char(' ')) ++lead;
  // A value of blanks only, or an empty one, ends here; the loop below relies on some other
  // character to stop it. "  a " becomes "\s\sa\s".
  if (lead == out.size()) return QString(QLatin1String("\\s")).repeated(lead);
  qsizetype trail = 0;
  while (out.at(out.size() - 1 - trail) == QLatin1Char(' ')) ++trail;
  return QString(QLatin1String("\\s")).repeated(lead) + out.mid(lead, out.size() - lead - trail) +
         QString(QLatin1String("\\s")).repeated(trail);
}

QString ExecArgument(const QString& path) {
  QString quoted = QStringLiteral("\"");
  for (const QChar c : path) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
      quoted += QLatin1Char('\\');
    if (c == QLatin1Char('%')) quoted += QLatin1Char('%');
    quoted += c;
  }
  quoted += QLatin1Char('"');
  // Doubles the quoting backslashes too: "$" became "\$" above and is written as "\\$".
  return quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
}

}  // namespace desktopentry
