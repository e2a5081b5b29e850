#include "installrecord.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cmath>

#include "atomicfile_qt.h"
#include "desktopentry.h"
#include "desktopmenu.h"
#include "xdg.h"

namespace installrecord {

namespace {

constexpr qint64 kRecordMax = 1 << 20;           // larger files are not records of ours
constexpr double kSizeMax = 9007199254740992.0;  // 2^53: every whole number up to it is exact in a double

QString withoutFinalSlash(QString path) {
  while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  return path;
}

QJsonArray filesJson(const std::vector<File>& files) {
  QJsonArray a;
  for (const File& f : files) {
    QJsonObject o{{"path", f.path}};
    if (!f.pending()) {
      o.insert("size", double(f.size));
      o.insert("sha256", QString::fromLatin1(f.sha256));
    }
    a.append(o);
  }
  return a;
}

bool isHex64(const QString& s) {
  static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
  return hex.match(s).hasMatch();
}

// nullopt when the value is not an array of file objects as Read() takes them.
std::optional<std::vector<File>> filesFrom(const QJsonValue& v) {
  if (v.isUndefined()) return std::vector<File>{};
  if (!v.isArray()) return std::nullopt;
  std::vector<File> files;
  for (const QJsonValue& e : v.toArray()) {
    if (!e.isObject()) return std::nullopt;
    const QJsonObject o = e.toObject();
    const QJsonValue path = o.value("path"), size = o.value("size"), sha = o.value("sha256");
    if (!path.isString() || path.toString().isEmpty()) return std::nullopt;
    File f{path.toString(), 0, {}};
    if (size.isUndefined() != sha.isUndefined()) return std::nullopt;
    if (!size.isUndefined()) {
      if (!size.isDouble() || !sha.isString()) return std::nullopt;
      const double d = size.toDouble();
      // Checked before the conversion, which is undefined for a double out of range.
      if (!(d >= 0 && d <= kSizeMax) || std::floor(d) != d) return std::nullopt;
      if (!isHex64(sha.toString())) return std::nullopt;
      f.size = qint64(d);
      f.sha256 = sha.toString().toLatin1();
    }
    files.push_back(std::move(f));
  }
  return files;
}

std::optional<QStringList> stringsFrom(const QJsonValue& v) {
  if (v.isUndefined()) return QStringList{};
  if (!v.isArray()) return std::nullopt;
  QStringList list;
  for (const QJsonValue& e : v.toArray()) {
    if (!e.isString() || e.toString().isEmpty()) return std::nullopt;
    list << e.toString();
  }
  return list;
}

QString resolved(const QString& path) {
  const QString canonical = QFileInfo(path).canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

bool isLinkOrExists(const QString& path) {
  const QFileInfo fi(path);
  return fi.exists() || fi.isSymLink();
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

// The program that a desktop entry's Exec runs, or empty.
QString entryProgram(const QString& path) {
  const auto exec = desktopentry::Value(path, QStringLiteral("Exec"));
  return exec ? execProgram(*exec) : QString();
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

// Adds entries of old whose path entries lacks and that still exist.
void keepExisting(std::vector<File>& entries, const std::vector<File>& old) {
  for (const File& f : old) {
    const bool listed =
        std::any_of(entries.begin(), entries.end(), [&](const File& e) { return e.path == f.path; });
    if (!listed && isLinkOrExists(f.path)) entries.push_back(f);
  }
}

// The note of how many levels the first record's write made, Dir() included: an empty file "made-N", so
// that the last uninstall takes them along.
constexpr int kLevelsMax = 32;
QString madeNotePath(int levels) {
  return Dir() + QStringLiteral("/made-") + QString::number(levels);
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

File Pending(const QString& path) {
  return File{path, 0, {}};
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

QByteArray ToJson(const Record& r) {
  const QJsonObject o{{"target", withoutFinalSlash(r.target)},
                      {"program", r.program},
                      {"files", filesJson(r.files)},
                      {"icons", filesJson(r.icons)},
                      {"menu", QJsonArray::fromStringList(r.menu)},
                      {"directories", QJsonArray::fromStringList(r.directories)}};
  return QJsonDocument(o).toJson();
}

atomicfile::Result Write(const Record& given) {
  Record r = given;
  const QString path = PathFor(r.target);
  QStringList dirs;
  auto adopt = [&](const QString& d) {
    if (!dirs.contains(d)) dirs << d;
  };
  if (const auto old = Read(path)) {
    for (const QString& d : old->directories) adopt(d);
    keepExisting(r.files, old->files);
    keepExisting(r.icons, old->icons);
    for (const QString& m : old->menu)
      if (!r.menu.contains(m) && isLinkOrExists(m)) r.menu << m;
  }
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
  const qsizetype made = MissingDirectories(Dir()).size();
  atomicfile::Options options;
  options.createDirectories = true;
  // The levels made for the state directory go with the last record; the note is written first and makes
  // them, so that a failure has the system's cause.
  if (made > 0 && made <= kLevelsMax) {
    const atomicfile::Result noted = atomicfile::Replace(madeNotePath(int(made)), QByteArray(), options);
    if (!noted.ok()) return noted;
  }
  return atomicfile::Replace(path, ToJson(r), options);
}

std::optional<Record> FromJson(const QByteArray& bytes) {
  const QJsonDocument doc = QJsonDocument::fromJson(bytes);
  if (!doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();
  Record r;
  const QJsonValue target = o.value("target"), program = o.value("program");
  if (!target.isString() || !program.isString()) return std::nullopt;
  r.target = target.toString();
  r.program = program.toString();
  if (r.target.isEmpty() || r.program.isEmpty()) return std::nullopt;
  auto files = filesFrom(o.value("files"));
  auto icons = filesFrom(o.value("icons"));
  auto menu = stringsFrom(o.value("menu"));
  auto directories = stringsFrom(o.value("directories"));
  if (!files || !icons || !menu || !directories) return std::nullopt;
  r.files = std::move(*files);
  r.icons = std::move(*icons);
  r.menu = std::move(*menu);
  r.directories = std::move(*directories);
  return r;
}

std::optional<Record> Read(const QString& path) {
  struct stat st;
  if (lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kRecordMax)
    return std::nullopt;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  return FromJson(f.read(kRecordMax + 1));
}

std::vector<std::pair<QString, Record>> ReadAll() {
  std::vector<std::pair<QString, Record>> all;
  const QDir dir(Dir());
  for (const QString& name : dir.entryList({"install-*.json"}, QDir::Files | QDir::System, QDir::Name))
    if (auto r = Read(dir.filePath(name))) all.emplace_back(dir.filePath(name), std::move(*r));
  return all;
}

std::optional<std::pair<QString, Record>> FindByProgram(const QString& program) {
  const QString wanted = resolved(program);
  const QString wantedDir = QFileInfo(wanted).path();
  for (auto& entry : ReadAll())
    if (resolved(entry.second.program) == wanted && resolved(entry.second.target) == wantedDir) return entry;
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
bool autostartName(const QString& name) {
  static const QRegularExpression ours(QStringLiteral("^tocsin(-[^/]+)?\\.desktop$"));
  return ours.match(name).hasMatch();
}
}  // namespace

QStringList StartingItemsOf(const Record& record) {
  QStringList items;
  const QString wanted = resolved(record.program);
  for (const QString& m : record.menu) {
    if (!m.endsWith(QLatin1String(".desktop"))) continue;
    const auto exec = desktopentry::Value(m, QStringLiteral("Exec"));
    // Without arguments: a quoted program is all of the value, an unquoted one a single word.
    if (!exec || !(exec->endsWith(QLatin1Char('"')) || !exec->contains(QLatin1Char(' ')))) continue;
    const QString p = execProgram(*exec);
    if (!p.isEmpty() && resolved(p) == wanted) items << m;
  }
  return items;
}

QStringList AutostartEntriesOf(const QString& program) {
  QStringList entries;
  const QString wanted = resolved(program);
  const QDir dir(xdg::ConfigHome() + QStringLiteral("/autostart"));
  for (const QString& name : dir.entryList({"tocsin*.desktop"}, QDir::Files, QDir::Name)) {
    if (!autostartName(name) || QFileInfo(dir.filePath(name)).isSymLink()) continue;
    const QString p = entryProgram(dir.filePath(name));
    if (!p.isEmpty() && resolved(p) == wanted) entries << dir.filePath(name);
  }
  return entries;
}

QString AutostartNotePath() {
  return Dir() + QStringLiteral("/autostart-made");
}

void NoteAutostartDirectoryMade() {
  if (!QFileInfo(Dir()).isDir()) return;
  // A lost note only leaves an empty directory behind; its failure is not the user's concern.
  (void)atomicfile::Replace(AutostartNotePath(), QByteArray());
}

namespace {

// Where an install writes, and how a path is removed from there.
class Remover {
 public:
  Remover(const QString& recordPath, const Record& record, Outcome& out)
      : out_(out), elsewhere_(listedElsewhere(recordPath)), program_(resolved(record.program)) {
    target_ = resolved(record.target);
    for (const QString& n : kTargetNames) targetFiles_.insert(QDir::cleanPath(record.target + "/" + n));
    theme_ = QDir::cleanPath(xdg::DataHome()) + QStringLiteral("/icons/hicolor/");
    menuDirs_ = {QDir::cleanPath(desktopmenu::DirectoryDir()), QDir::cleanPath(desktopmenu::ApplicationDir()),
                 QDir::cleanPath(desktopmenu::MergedMenuDir())};
  }

  // Whether path is one of the target's names as the record says it (not "..", no other directory).
  bool inTarget(const QString& path) const { return targetFiles_.contains(path); }

  bool isIcon(const QString& path) const {
    static const QRegularExpression icon(QStringLiteral("^[^/]+/apps/" TOCSIN_APP_ID "\\.(png|svg)$"));
    return path.startsWith(theme_) && icon.match(path.mid(theme_.size())).hasMatch() &&
           QDir::cleanPath(path) == path && !path.contains(QLatin1String("/../")) &&
           !path.mid(theme_.size()).startsWith(QLatin1String("../")) &&
           !path.mid(theme_.size()).startsWith(QLatin1String("./"));
  }

  bool isMenuFile(const QString& path) const {
    static const QRegularExpression names[] = {
        QRegularExpression(QStringLiteral("^tocsin-[A-Za-z0-9_]+\\.directory$")),
        QRegularExpression(QStringLiteral("^tocsin-[A-Za-z0-9_]+-[A-Za-z0-9_]+\\.desktop$")),
        QRegularExpression(QStringLiteral("^user-tocsin-[A-Za-z0-9_]+\\.menu$"))};
    const QFileInfo fi(path);
    for (int i = 0; i < 3; ++i)
      if (fi.path() == menuDirs_[i] && names[i].match(fi.fileName()).hasMatch()) return true;
    return false;
  }

  // Directories that an install can have made: the target's levels, the menu directories' and the icon
  // theme's, and the base directories' levels below them; never the home directory or one above it.
  bool mayHaveMade(const QString& dir) const {
    if (QDir::cleanPath(dir) != dir || !dir.startsWith(QLatin1Char('/'))) return false;
    const QString home = QDir::cleanPath(QDir::homePath());
    if (dir == home || home.startsWith(dir + QLatin1Char('/')) || dir == QLatin1String("/")) return false;
    auto atOrAbove = [&](const QString& p) { return p == dir || p.startsWith(dir + QLatin1Char('/')); };
    if (atOrAbove(QDir::cleanPath(target_)) || atOrAbove(targetLiteral())) return true;
    for (const QString& m : menuDirs_)
      if (atOrAbove(m)) return true;
    static const QRegularExpression level(QStringLiteral("^[^/]+(/apps)?$"));
    if (atOrAbove(theme_.chopped(1))) return true;
    return dir.startsWith(theme_) && level.match(dir.mid(theme_.size())).hasMatch() &&
           !dir.mid(theme_.size()).startsWith(QLatin1Char('.'));
  }

  void setTargetLiteral(const QString& t) { targetLiteral_ = QDir::cleanPath(t); }
  const QString& targetLiteral() const { return targetLiteral_; }

  // Removes the file at path when it is a regular file of this user (not a link) and, for a recorded
  // checksum, still holds what was written. Through a descriptor of its directory, whose path must be the
  // expected one with links resolved, so no link on the way leads elsewhere.
  void removeFile(const QString& path, const File* written) {
    const QFileInfo fi(path);
    const bool present = fi.exists() || fi.isSymLink();
    if (present && elsewhere_.contains(path)) {
      out_.shared << path;
      return;
    }
    const QString dir = fi.path();
    const QString canonicalDir = QFileInfo(dir).canonicalFilePath();
    if (canonicalDir.isEmpty() || canonicalDir != resolvedDirOf(dir)) {
      if (present) out_.notOurs << path;
      return;
    }
    if (present) {
      const int dirFd = open(QFile::encodeName(canonicalDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (dirFd < 0) {
        out_.failed << path;
        return;
      }
      removeAt(dirFd, fi.fileName(), path, written);
      close(dirFd);
    }
    // A run killed inside an atomic write leaves the complete file under a temporary name beside it.
    atomicfile::RemoveLeftovers(atomicfile::PathOf(canonicalDir + QLatin1Char('/') + fi.fileName()));
  }

  // Removes an empty directory that this user owns; true when it is gone.
  void removeDirectory(const QString& dir) {
    struct stat st;
    if (lstat(QFile::encodeName(dir).constData(), &st) != 0) return;
    if (elsewhere_.contains(dir)) return;
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || !mayHaveMade(dir)) {
      out_.notOurs << dir;
      return;
    }
    if (rmdir(QFile::encodeName(dir).constData()) == 0)
      out_.removed << dir;
    else if (errno == ENOTEMPTY || errno == EEXIST)
      out_.notEmpty << dir;
    else
      out_.failed << dir;
  }

  bool sharedElsewhere(const QString& p) const { return elsewhere_.contains(p); }
  const QString& program() const { return program_; }
  Outcome& out() { return out_; }

 private:
  // The directory's path with links resolved, as the install wrote it: the resolved base (target, icon
  // theme, menu directory) and the literal rest below it.
  QString resolvedDirOf(const QString& dir) const {
    if (dir == targetLiteral_) return target_;
    if (dir == QDir::cleanPath(xdg::ConfigHome() + QStringLiteral("/autostart")))
      return QFileInfo(dir).canonicalFilePath();
    for (const QString& m : menuDirs_)
      if (dir == m) return QFileInfo(m).canonicalFilePath();
    if (dir.startsWith(theme_)) {
      const QString canonicalData = QFileInfo(QDir::cleanPath(xdg::DataHome())).canonicalFilePath();
      return canonicalData + QStringLiteral("/icons/hicolor/") + dir.mid(theme_.size());
    }
    return {};
  }

  void removeAt(int dirFd, const QString& name, const QString& path, const File* written) {
    const QByteArray n = QFile::encodeName(name);
    const int fd = openat(dirFd, n.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ELOOP) {
        out_.notOurs << path;  // a link where the file was: kept, it may lead anywhere
      } else if (errno != ENOENT) {
        out_.failed << path;
      }
      return;
    }
    struct stat st;
    bool ok = fstat(fd, &st) == 0;
    if (!ok || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
      close(fd);
      out_.notOurs << path;
      return;
    }
    if (written && !written->pending()) {
      QFile f;
      QCryptographicHash hash(QCryptographicHash::Sha256);
      const bool read = f.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle) && hash.addData(&f);
      if (!read || st.st_size != written->size || hash.result().toHex() != written->sha256) {
        close(fd);
        out_.changed << path;
        return;
      }
    }
    close(fd);
    // The name must still be the file examined.
    struct stat now;
    if (fstatat(dirFd, n.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_ino != st.st_ino ||
        now.st_dev != st.st_dev) {
      out_.failed << path;
      return;
    }
    if (unlinkat(dirFd, n.constData(), 0) == 0)
      out_.removed << path;
    else if (errno != ENOENT)
      out_.failed << path;
  }

  Outcome& out_;
  QSet<QString> elsewhere_;
  QString program_;
  QString target_;         // links resolved
  QString targetLiteral_;  // as recorded, cleaned
  QSet<QString> targetFiles_;
  QString theme_;
  QStringList menuDirs_;
};

bool isUninstallItem(const QString& path) {
  return path.endsWith(QLatin1Char('-') + desktopmenu::SafeName(QStringLiteral("Uninstall Tocsin")) +
                       QStringLiteral(".desktop"));
}

void removeLastRecord(const QString& recordPath, Outcome& out) {
  if (QFile::remove(recordPath)) out.removed << recordPath;
  atomicfile::RemoveLeftovers(atomicfile::PathOf(recordPath));
  if (!ReadAll().empty()) return;
  atomicfile::RemoveLeftovers(atomicfile::PathOf(AutostartNotePath()));
  const QString autostartDir = xdg::ConfigHome() + QStringLiteral("/autostart");
  if (QFileInfo(AutostartNotePath()).isFile()) {
    if (QDir().rmdir(autostartDir)) out.removed << autostartDir;
    QFile::remove(AutostartNotePath());
  }
  // The levels that the first record's write made, innermost first, each only when empty, below the home
  // directory.
  int levels = 0;
  for (int n = 1; n <= kLevelsMax; ++n) {
    // A write of the note killed before its rename leaves its temporary file, which would keep the
    // directory.
    atomicfile::RemoveLeftovers(atomicfile::PathOf(madeNotePath(n)));
    if (QFileInfo(madeNotePath(n)).isFile() && QFile::remove(madeNotePath(n))) levels = std::max(levels, n);
  }
  const QString home = QDir::cleanPath(QDir::homePath());
  QString dir = QDir::cleanPath(Dir());
  QDir().rmdir(dir);  // only when empty: the state directory goes with the last record
  for (int n = 1; n < levels; ++n) {
    dir = QFileInfo(dir).path();
    if (!dir.startsWith(home + QLatin1Char('/')) || !QDir().rmdir(dir)) break;
  }
}

}  // namespace

Outcome Uninstall(const QString& recordPath, const Record& record) {
  Outcome out;
  Remover rm(recordPath, record, out);
  rm.setTargetLiteral(record.target);
  const QString program = QDir::cleanPath(record.program);
  const File* programEntry = nullptr;
  for (const File& f : record.files) {
    if (!rm.inTarget(f.path)) {
      if (isLinkOrExists(f.path)) out.notOurs << f.path;
    } else if (f.path == program) {
      programEntry = &f;  // last of the files, so that an interrupted uninstall can still be run again
    } else {
      rm.removeFile(f.path, &f);
    }
  }
  for (const File& f : record.icons) {
    if (!rm.isIcon(f.path)) {
      if (isLinkOrExists(f.path)) out.notOurs << f.path;
    } else {
      rm.removeFile(f.path, &f);
    }
  }
  for (const QString& a : AutostartEntriesOf(record.program)) rm.removeFile(a, nullptr);

  QStringList items, last;
  for (const QString& m : record.menu) {
    if (!rm.isMenuFile(m)) {
      if (isLinkOrExists(m)) out.notOurs << m;
    } else if (m.endsWith(QLatin1String(".desktop")) && !isUninstallItem(m)) {
      items << m;
    } else {
      last << m;  // the "Uninstall Tocsin" items, then the groups' files
    }
  }
  std::stable_partition(last.begin(), last.end(), isUninstallItem);
  auto removeMenuFile = [&](const QString& m) {
    // A menu item that another install also listed but that now runs this target's program was replaced by
    // this install: it goes with it, rather than stay behind pointing at a removed program.
    if (rm.sharedElsewhere(m) && m.endsWith(QLatin1String(".desktop")) && QFileInfo(m).isFile()) {
      const QString runs = entryProgram(m);
      if (!runs.isEmpty() && resolved(runs) == rm.program()) {
        if (QFile::remove(m))
          out.removed << m;
        else
          out.failed << m;
        return;
      }
    }
    rm.removeFile(m, nullptr);
  };
  for (const QString& m : items) removeMenuFile(m);
  for (const QString& m : last) removeMenuFile(m);
  if (programEntry) rm.removeFile(programEntry->path, programEntry);

  for (auto d = record.directories.crbegin(); d != record.directories.crend(); ++d) rm.removeDirectory(*d);
  removeLastRecord(recordPath, out);
  return out;
}

}  // namespace installrecord
