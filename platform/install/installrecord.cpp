#include "installrecord.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>

#include "atomicfile_qt.h"
#include "desktopentry.h"
#include "xdg.h"

namespace installrecord {

namespace {

constexpr qint64 kRecordMax = 1 << 20;  // larger files are not records of ours

QString withoutFinalSlash(QString path) {
  while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  return path;
}

QJsonArray filesJson(const std::vector<File>& files) {
  QJsonArray a;
  for (const File& f : files)
    a.append(
        QJsonObject{{"path", f.path}, {"size", double(f.size)}, {"sha256", QString::fromLatin1(f.sha256)}});
  return a;
}

std::vector<File> filesFrom(const QJsonValue& v) {
  std::vector<File> files;
  for (const QJsonValue& e : v.toArray()) {
    const QJsonObject o = e.toObject();
    files.push_back({o.value("path").toString(), qint64(o.value("size").toDouble(-1)),
                     o.value("sha256").toString().toLatin1()});
  }
  return files;
}

QStringList stringsFrom(const QJsonValue& v) {
  QStringList list;
  for (const QJsonValue& e : v.toArray()) list << e.toString();
  return list;
}

QString resolved(const QString& path) {
  const QString canonical = QFileInfo(path).canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

// The program of a desktop entry's Exec value (its string escapes already undone): its first word, quoted or
// not, with the Exec escapes undone.
QString execProgram(const QString& value) {
  // "%%" is a literal "%" in and outside the quotes.
  if (!value.startsWith(QLatin1Char('"')))
    return value.section(QLatin1Char(' '), 0, 0).replace(QLatin1String("%%"), QLatin1String("%"));
  QString program;
  for (qsizetype i = 1; i < value.size(); ++i) {
    if (value[i] == QLatin1Char('"')) return program;
    if ((value[i] == QLatin1Char('\\') ||
         (value[i] == QLatin1Char('%') && value.mid(i + 1, 1) == QLatin1String("%"))) &&
        i + 1 < value.size())
      ++i;
    program += value[i];
  }
  return {};  // no closing quote
}

// Every path that the other records list, files and menu files alike.
QSet<QString> listedElsewhere(const QString& recordPath) {
  QSet<QString> paths;
  const QString self = QFileInfo(recordPath).absoluteFilePath();
  for (const auto& [path, r] : ReadAll()) {
    if (QFileInfo(path).absoluteFilePath() == self) continue;
    for (const File& f : r.files) paths.insert(f.path);
    for (const File& f : r.icons) paths.insert(f.path);
    for (const QString& m : r.menu) paths.insert(m);
    for (const QString& d : r.directories) paths.insert(d);
  }
  return paths;
}

}  // namespace

QString Dir() {
  return xdg::StateHome() + QStringLiteral("/tocsin");
}

QString PathFor(const QString& target) {
  const QByteArray hash =
      QCryptographicHash::hash(withoutFinalSlash(target).toUtf8(), QCryptographicHash::Sha256).toHex();
  return Dir() + QStringLiteral("/install-") + QString::fromLatin1(hash.left(16)) + QStringLiteral(".json");
}

std::optional<File> Describe(const QString& path) {
  QFile f(path);
  if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) return std::nullopt;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&f) || f.error() != QFileDevice::NoError) return std::nullopt;
  return File{path, f.size(), hash.result().toHex()};
}

QStringList MissingDirectories(const QString& dir) {
  QStringList missing;
  QString d = QDir::cleanPath(dir);
  while (!d.isEmpty() && d != QLatin1String("/") && !QFileInfo(d).exists()) {
    missing.prepend(d);
    const QString up = QFileInfo(d).path();
    if (up == d) break;
    d = up;
  }
  return missing;
}

atomicfile::Result Write(const Record& given) {
  Record r = given;
  const QString path = PathFor(r.target);
  QStringList dirs;
  auto adopt = [&](const QString& d) {
    if (!dirs.contains(d)) dirs << d;
  };
  if (const auto old = Read(path))
    for (const QString& d : old->directories) adopt(d);
  for (const auto& [otherPath, other] : ReadAll()) {
    if (otherPath == path) continue;
    for (const QString& d : other.directories) {
      const QString prefix = d + QLatin1Char('/');
      auto under = [&](const QString& p) { return p.startsWith(prefix); };
      const bool holds =
          std::any_of(r.files.begin(), r.files.end(), [&](const File& f) { return under(f.path); }) ||
          std::any_of(r.icons.begin(), r.icons.end(), [&](const File& f) { return under(f.path); }) ||
          std::any_of(r.menu.begin(), r.menu.end(), under);
      if (holds) adopt(d);
    }
  }
  for (const QString& d : r.directories) adopt(d);
  // Outermost first, as the uninstall removes them from the end.
  std::stable_sort(dirs.begin(), dirs.end(),
                   [](const QString& a, const QString& b) { return a.count('/') < b.count('/'); });
  r.directories = dirs;
  const QJsonObject o{{"target", withoutFinalSlash(r.target)},
                      {"program", r.program},
                      {"files", filesJson(r.files)},
                      {"icons", filesJson(r.icons)},
                      {"menu", QJsonArray::fromStringList(r.menu)},
                      {"directories", QJsonArray::fromStringList(r.directories)}};
  const QByteArray bytes = QJsonDocument(o).toJson();
  atomicfile::Options options;
  options.createDirectories = true;
  return atomicfile::Replace(path, bytes, options);
}

std::optional<Record> Read(const QString& path) {
  QFile f(path);
  if (!QFileInfo(path).isFile() || f.size() > kRecordMax || !f.open(QIODevice::ReadOnly)) return std::nullopt;
  const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
  if (!doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();
  Record r;
  r.target = o.value("target").toString();
  r.program = o.value("program").toString();
  if (r.target.isEmpty() || r.program.isEmpty()) return std::nullopt;
  r.files = filesFrom(o.value("files"));
  r.icons = filesFrom(o.value("icons"));
  r.menu = stringsFrom(o.value("menu"));
  r.directories = stringsFrom(o.value("directories"));
  return r;
}

std::vector<std::pair<QString, Record>> ReadAll() {
  std::vector<std::pair<QString, Record>> all;
  const QDir dir(Dir());
  for (const QString& name : dir.entryList({"install-*.json"}, QDir::Files, QDir::Name))
    if (auto r = Read(dir.filePath(name))) all.emplace_back(dir.filePath(name), std::move(*r));
  return all;
}

std::optional<std::pair<QString, Record>> FindByProgram(const QString& program) {
  const QString wanted = resolved(program);
  for (auto& entry : ReadAll())
    if (resolved(entry.second.program) == wanted) return entry;
  return std::nullopt;
}

std::vector<qint64> RunningInstances(const QString& program) {
  std::vector<qint64> pids;
  const QString wanted = resolved(program);
  const qint64 self = qint64(getpid());
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool number = false;
    const qint64 pid = entry.toLongLong(&number);
    if (!number || pid == self) continue;
    // A program replaced or removed since it started shows as "path (deleted)".
    QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    if (exe.endsWith(QLatin1String(" (deleted)"))) exe.chop(10);
    if (!exe.isEmpty() && (exe == wanted || exe == QDir::cleanPath(program))) pids.push_back(pid);
  }
  return pids;
}

namespace {
// The program that a desktop entry's Exec runs, or empty.
QString entryProgram(const QString& path) {
  const auto exec = desktopentry::Value(path, QStringLiteral("Exec"));
  return exec ? execProgram(*exec) : QString();
}
}  // namespace

QStringList AutostartEntriesOf(const QString& program) {
  QStringList entries;
  const QString wanted = resolved(program);
  const QDir dir(xdg::ConfigHome() + QStringLiteral("/autostart"));
  for (const QString& name : dir.entryList({"*.desktop"}, QDir::Files, QDir::Name)) {
    const QString p = entryProgram(dir.filePath(name));
    if (!p.isEmpty() && resolved(p) == wanted) entries << dir.filePath(name);
  }
  return entries;
}

Outcome Uninstall(const QString& recordPath, const Record& record) {
  Outcome out;
  const QSet<QString> elsewhere = listedElsewhere(recordPath);
  auto remove = [&](const QString& path) {
    if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink()) return;
    if (elsewhere.contains(path)) {
      out.shared << path;
    } else if (QFile::remove(path)) {
      out.removed << path;
    } else {
      out.failed << path;
    }
  };
  auto removeUnchanged = [&](const File& f) {
    if (!QFileInfo(f.path).exists()) return;
    if (!elsewhere.contains(f.path)) {
      const auto now = Describe(f.path);
      if (!now || now->size != f.size || now->sha256 != f.sha256) {
        out.changed << f.path;
        return;
      }
    }
    remove(f.path);
  };
  for (const File& f : record.files) removeUnchanged(f);
  for (const File& f : record.icons) removeUnchanged(f);
  // A menu item that another install also listed but that now runs this target's program was replaced by
  // this install: it goes with it, rather than stay behind pointing at a removed program.
  const QString program = resolved(record.program);
  for (const QString& m : record.menu) {
    if (elsewhere.contains(m) && m.endsWith(QLatin1String(".desktop")) && QFileInfo(m).isFile()) {
      const QString runs = entryProgram(m);
      if (!runs.isEmpty() && resolved(runs) == program) {
        if (QFile::remove(m))
          out.removed << m;
        else
          out.failed << m;
        continue;
      }
    }
    remove(m);
  }
  for (const QString& a : AutostartEntriesOf(record.program)) remove(a);
  // The icon theme's size directories and the menu directories are not ours unless the run made them.
  for (auto d = record.directories.crbegin(); d != record.directories.crend(); ++d) {
    if (!QFileInfo(*d).isDir() || elsewhere.contains(*d)) continue;
    if (QDir(*d).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System) &&
        QDir().rmdir(*d))
      out.removed << *d;
    else
      out.notEmpty << *d;
  }
  if (QFile::remove(recordPath)) out.removed << recordPath;
  return out;
}

}  // namespace installrecord
