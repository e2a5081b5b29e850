#include "desktopmenu.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <algorithm>
#include <cerrno>
#include <vector>

#include "atomicfile_qt.h"
#include "desktopentry.h"
#include "xdg.h"

namespace desktopmenu {

namespace {

const QString kVendor = QStringLiteral("tocsin-");
constexpr int kSafeMax = 80;          // keeps "tocsin-G-T.desktop" far below the 255-byte file-name limit
constexpr int kHashHex = 16;          // 64 bits of SHA-256
constexpr qint64 kReadMax = 1 << 20;  // larger menu or directory files are not read

QString dataHome() {
  return xdg::DataHome();
}
QString configHome() {
  return xdg::ConfigHome();
}

// Replaces path atomically, making its directory when it is missing.
atomicfile::Result writeAtomic(const QString& path, const QString& content) {
  atomicfile::Options options;
  options.createDirectories = true;
  return atomicfile::Replace(path, content.toUtf8(), options);
}

QString groupStem(const QString& group) {
  return kVendor + SafeName(group);
}
QString directoryPath(const QString& stem) {
  return DirectoryDir() + QLatin1Char('/') + stem + ".directory";
}
QString menuPath(const QString& stem) {
  return MergedMenuDir() + "/user-" + stem + ".menu";
}

QString directoryText(const QString& group) {
  return QStringLiteral("[Desktop Entry]\nVersion=1.0\nType=Directory\nName=") +
         desktopentry::StringValue(group) + "\n";
}

QString desktopText(const QString& commandLine, const QString& title, const QString& icon) {
  const CommandLine c = SplitCommandLine(commandLine);
  QString exec = desktopentry::ExecArgument(c.program);
  for (const QString& a : c.arguments) exec += QLatin1Char(' ') + a;
  QString text = QStringLiteral("[Desktop Entry]\nVersion=1.0\nType=Application\nName=") +
                 desktopentry::StringValue(title) + "\nExec=" + exec +
                 "\nIcon=" + (icon.isEmpty() ? QStringLiteral("application-x-executable") : icon) +
                 "\nCategories=Utility;\n";
  const QString wmClass = WindowClassOf(c.program);
  if (!wmClass.isEmpty()) text += "StartupWMClass=" + wmClass + "\n";
  return text;
}

bool isArgumentChar(QChar c) {
  return c == QLatin1Char('-') || (c.unicode() < 128 && c.isLetterOrNumber());
}

// The group's items: its entries in the applications directory, "stem-T.desktop" with T a safe name.
QStringList groupItems(const QString& stem) {
  const QString prefix = stem + QLatin1Char('-');
  QStringList items;
  const QStringList files =
      QDir(ApplicationDir()).entryList({prefix + "*.desktop"}, QDir::Files | QDir::Hidden, QDir::Name);
  for (const QString& f : files) {
    const QString t = f.mid(prefix.size(), f.size() - prefix.size() - 8);
    const bool safe = !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) {
      return c == QLatin1Char('_') || (c.unicode() < 128 && c.isLetterOrNumber());
    });
    if (safe) items << f;
  }
  return items;
}

// Our merged menu file of a group: a submenu of Applications named name, with its directory file and our
// items. For another program's group, name and directory are that program's, so the menus merge into one.
QString menuText(const QString& name, const QString& directory, const QStringList& items) {
  QString m = QStringLiteral(
      "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
      "    \"http://www.freedesktop.org/standards/menu-spec/menu-1.0.dtd\">\n"
      "<!-- Program group of Tocsin's setup; rewritten when an item is added -->\n"
      "<Menu>\n"
      "    <Name>Applications</Name>\n"
      "    <Menu>\n");
  m += "        <Name>" + XmlEscape(name) + "</Name>\n";
  if (!directory.isEmpty()) m += "        <Directory>" + XmlEscape(directory) + "</Directory>\n";
  if (!items.isEmpty()) {
    m += "        <Include>\n";
    for (const QString& i : items) m += "            <Filename>" + XmlEscape(i) + "</Filename>\n";
    m += "        </Include>\n";
  }
  m += "    </Menu>\n</Menu>\n";
  return m;
}

// The files written by one command, so that a command that fails leaves none of its own behind: a file
// that did not exist is removed, a file that did gets its old bytes back.
class Undo {
 public:
  ~Undo() {
    if (done_) return;
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (!it->existed) {
        QFile::remove(it->path);
        continue;
      }
      atomicfile::Replace(it->path, it->bytes);
    }
  }
  atomicfile::Result write(const QString& path, const QString& content) {
    Saved s{path, QFileInfo::exists(path), {}};
    if (s.existed) {
      QFile f(path);
      errno = 0;
      if (!f.open(QIODevice::ReadOnly)) return atomicfile::SystemError(errno ? errno : EIO);
      s.bytes = f.readAll();
    }
    saved_.push_back(s);
    return writeAtomic(path, content);
  }
  void commit() { done_ = true; }

 private:
  struct Saved {
    QString path;
    bool existed;
    QByteArray bytes;
  };
  std::vector<Saved> saved_;
  bool done_ = false;
};

// The unlocalized Name of a desktop-entry file's [Desktop Entry] group, or a null string.
QString readEntryName(const QString& path) {
  return desktopentry::Value(path, QStringLiteral("Name")).value_or(QString());
}

QString directoryName(const QString& id) {
  if (id.isEmpty() || id.startsWith(QLatin1Char('/')) || id.split(QLatin1Char('/')).contains("..")) return {};
  for (const QString& d : xdg::DataDirs()) {
    const QString p = d + "/desktop-directories/" + id;
    if (QFileInfo::exists(p)) return readEntryName(p);
  }
  return {};
}

struct Submenu {
  QString name;       // the submenu's <Name>
  QString directory;  // its <Directory> id, or empty
  QString shown;      // the group's name: its directory file's Name, or the submenu's name without one
};

// Submenus of the root menu of one merged menu file, in file order.
void readMenuFile(const QString& path, std::vector<Submenu>& out) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly) || f.size() > kReadMax) return;
  QXmlStreamReader xml(&f);
  int depth = 0;
  QString name, directory;
  while (!xml.atEnd()) {
    const auto token = xml.readNext();
    if (token == QXmlStreamReader::StartElement) {
      ++depth;
      if (depth == 1 && xml.name() != QLatin1String("Menu")) return;
      if (depth == 2 && xml.name() == QLatin1String("Menu")) {
        name.clear();
        directory.clear();
      }
      if (depth == 3 && (xml.name() == QLatin1String("Name") || xml.name() == QLatin1String("Directory"))) {
        // readElementText consumes the end element as well
        QString& field = xml.name() == QLatin1String("Name") ? name : directory;
        field = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        --depth;
      }
    } else if (token == QXmlStreamReader::EndElement) {
      if (depth == 2 && xml.name() == QLatin1String("Menu")) {
        QString shown = directoryName(directory);
        if (shown.isEmpty()) shown = name;
        out.push_back({name, directory, shown});
      }
      --depth;
    }
  }
}

// Every submenu of the user's merged menus: menu files in name order, submenus in file order.
std::vector<Submenu> mergedSubmenus() {
  std::vector<Submenu> all;
  const QDir dir(MergedMenuDir());
  for (const QString& f : dir.entryList({"*.menu"}, QDir::Files, QDir::Name))
    readMenuFile(dir.filePath(f), all);
  return all;
}

// The submenu that a group's items go into: our own (recognised by its submenu name) or the first listed
// one that shows the group's name; without either, our own new one.
Submenu groupSubmenu(const QString& group) {
  const QString stem = groupStem(group);
  const Submenu own{stem, stem + ".directory", group};
  const std::vector<Submenu> all = mergedSubmenus();
  if (std::any_of(all.begin(), all.end(), [&](const Submenu& m) { return m.name == stem; })) return own;
  for (const Submenu& m : all)
    if (m.shown == group) return m;
  return own;
}

// Writes the group's files that are missing: our directory file for a group of our own, and our menu file.
atomicfile::Result ensureGroup(const QString& group, Undo& undo) {
  const QString stem = groupStem(group);
  const Submenu m = groupSubmenu(group);
  if (m.name == stem && !QFileInfo::exists(directoryPath(stem))) {
    const atomicfile::Result r = undo.write(directoryPath(stem), directoryText(group));
    if (!r.ok()) return r;
  }
  if (!QFileInfo::exists(menuPath(stem)))
    return undo.write(menuPath(stem), menuText(m.name, m.directory, groupItems(stem)));
  return {};
}

// Why a value is not Acceptable(), or a null string when it is.
QString refusal(const QString& value, const char* what) {
  if (value.isEmpty()) return QStringLiteral("The %1 is empty").arg(QLatin1String(what));
  if (!Acceptable(value)) return QStringLiteral("The %1 holds a control character").arg(QLatin1String(what));
  return {};
}

bool isControl(QChar c) {
  return c.unicode() < 0x20 || c.category() == QChar::Other_Control;
}

}  // namespace

bool Acceptable(const QString& value) {
  return !value.isEmpty() && std::none_of(value.begin(), value.end(), isControl);
}

QString SafeName(const QString& name) {
  static const char hex[] = "0123456789ABCDEF";
  const QByteArray utf8 = name.toUtf8();
  QString out;
  out.reserve(utf8.size());
  for (const char ch : utf8) {
    const auto b = static_cast<unsigned char>(ch);
    if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) {
      out += QLatin1Char(char(b));
    } else {
      out += QLatin1Char('_');
      out += QLatin1Char(hex[b >> 4]);
      out += QLatin1Char(hex[b & 15]);
    }
  }
  if (out.size() <= kSafeMax) return out;
  qsizetype keep = kSafeMax - 2 - kHashHex;
  // Not in the middle of an escape: "_" is always followed by its two digits.
  if (out.at(keep - 1) == QLatin1Char('_'))
    keep -= 1;
  else if (out.at(keep - 2) == QLatin1Char('_'))
    keep -= 2;
  const QByteArray hash = QCryptographicHash::hash(utf8, QCryptographicHash::Sha256).toHex().left(kHashHex);
  return out.left(keep) + "__" + QString::fromLatin1(hash);
}

QString XmlEscape(const QString& text) {
  return text.toHtmlEscaped().replace('\'', QLatin1String("&#39;"));
}

QString DirectoryDir() {
  return dataHome() + "/desktop-directories";
}
QString ApplicationDir() {
  return dataHome() + "/applications";
}
QString MergedMenuDir() {
  return configHome() + "/menus/applications-merged";
}

QString GroupDirectoryFile(const QString& group) {
  return directoryPath(groupStem(group));
}
QString GroupMenuFile(const QString& group) {
  return menuPath(groupStem(group));
}
QString ItemFile(const QString& group, const QString& title) {
  return ApplicationDir() + QLatin1Char('/') + groupStem(group) + QLatin1Char('-') + SafeName(title) +
         ".desktop";
}

QStringList GroupItems(const QString& group) {
  return groupItems(groupStem(group));
}

atomicfile::Result CreateGroup(const QString& group) {
  if (const QString why = refusal(group, "group name"); !why.isNull()) return atomicfile::Refused(why);
  Undo undo;
  const atomicfile::Result r = ensureGroup(group, undo);
  if (r.ok()) undo.commit();
  return r;
}

CommandLine SplitCommandLine(const QString& commandLine) {
  const CommandLine whole{commandLine, {}};
  if (!commandLine.startsWith(QLatin1Char('"'))) return whole;
  QString program;
  qsizetype i = 1;
  for (;; ++i) {
    if (i >= commandLine.size()) return whole;  // no closing quote
    const QChar c = commandLine[i];
    if (c == QLatin1Char('"')) break;
    if (c == QLatin1Char('\\')) {
      if (i + 1 >= commandLine.size()) return whole;
      const QChar next = commandLine[i + 1];
      if (next != QLatin1Char('"') && next != QLatin1Char('\\')) return whole;
      ++i;
      program += next;
      continue;
    }
    program += c;
  }
  if (program.isEmpty()) return whole;
  const QString rest = commandLine.mid(i + 1);
  if (rest.isEmpty()) return {program, {}};
  if (!rest.startsWith(QLatin1Char(' '))) return whole;
  const QStringList words = rest.mid(1).split(QLatin1Char(' '));
  for (const QString& w : words)
    if (w.isEmpty() || !std::all_of(w.begin(), w.end(), isArgumentChar)) return whole;
  return {program, words};
}

bool IconAcceptable(const QString& icon) {
  if (icon.isEmpty() || !Acceptable(icon)) return false;
  if (icon.startsWith(QLatin1Char('/'))) return true;
  return !icon.startsWith(QLatin1Char('.')) && std::all_of(icon.begin(), icon.end(), [](QChar c) {
    return c == QLatin1Char('.') || c == QLatin1Char('_') || isArgumentChar(c);
  });
}

QString WindowClassOf(const QString& program) {
  QFile f(program);
  if (!QFileInfo(program).isFile() || !f.open(QIODevice::ReadOnly)) return {};
  constexpr qint64 kProgramMax = qint64(256) << 20;
  if (f.size() > kProgramMax) return {};
  const uchar* bytes = f.map(0, f.size());
  if (!bytes) return {};
  const QByteArrayView data(reinterpret_cast<const char*>(bytes), f.size());
  const QByteArrayView marker(kWindowClassMarker);
  for (qsizetype at = data.indexOf(marker); at >= 0; at = data.indexOf(marker, at + 1)) {
    const QByteArrayView tail =
        data.sliced(at + marker.size()).first(std::min<qsizetype>(256, data.size() - at - marker.size()));
    const qsizetype end = tail.indexOf('\0');
    if (end <= 0) continue;
    const QString wmClass = QString::fromLatin1(tail.first(end));
    if (IconAcceptable(wmClass) && !wmClass.startsWith(QLatin1Char('/'))) return wmClass;
  }
  return {};
}

atomicfile::Result AddItem(const QString& group, const QString& commandLine, const QString& title,
                           const QString& icon) {
  for (const auto& [value, what] : {std::pair{group, "group name"}, std::pair{title, "item's title"},
                                    std::pair{commandLine, "item's command line"}}) {
    if (const QString why = refusal(value, what); !why.isNull()) return atomicfile::Refused(why);
  }
  if (!icon.isEmpty() && !IconAcceptable(icon))
    return atomicfile::Refused(
        QStringLiteral("The item's icon is neither an icon name nor an absolute path"));
  Undo undo;
  atomicfile::Result r = ensureGroup(group, undo);
  if (!r.ok()) return r;
  const QString stem = groupStem(group);
  r = undo.write(ItemFile(group, title), desktopText(commandLine, title, icon));
  if (!r.ok()) return r;
  const Submenu m = groupSubmenu(group);
  r = undo.write(menuPath(stem), menuText(m.name, m.directory, groupItems(stem)));
  if (r.ok()) undo.commit();
  return r;
}

QStringList GroupNames() {
  QStringList names;
  for (const Submenu& m : mergedSubmenus())
    if (Acceptable(m.shown) && !names.contains(m.shown)) names << m.shown;
  return names;
}

}  // namespace desktopmenu
