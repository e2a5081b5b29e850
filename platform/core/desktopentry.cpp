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
    line = line.trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      inEntry = line == QLatin1String("[Desktop Entry]");
      continue;
    }
    if (!inEntry) continue;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq > 0 && line.left(eq).trimmed() == key) return Unescape(line.mid(eq + 1).trimmed());
  }
  return std::nullopt;
}

}  // namespace desktopentry
