/*
 * Turns start at login on and off by writing, hiding or removing one desktop entry, and reports
 * whether it is on. The entry's name is derived from the settings path, so every function here
 * reaches the same file for the same settings. No state is kept in memory: each query looks at the
 * disk again. A user entry takes precedence over a system one, which is why turning off sometimes
 * writes a file instead of deleting one.
 */
#include "Autostart.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Settings.h"
#include "atomicfile_qt.h"
#include "desktopentry.h"
#include "installrecord.h"
#include "xdg.h"

namespace {

// The application's own icon, under its application id.
const char* const IconName = TOCSIN_APP_ID;

bool defaultFile() {
  return AutostartName(IniPath()) == QStringLiteral("tocsin.desktop");
}

std::optional<QString> systemEntry() {
  for (const QString& dir : xdg::ConfigDirs()) {
    const QString path = dir + QStringLiteral("/autostart/") + AutostartName(IniPath());
    if (QFileInfo(path).isFile()) return path;
  }
  return std::nullopt;
}

// Only the exact value "true" hides an entry; any other value leaves it on.
bool hidden(const QString& path) {
  return desktopentry::Value(path, QStringLiteral("Hidden")) == QStringLiteral("true");
}

atomicfile::Result write(const QByteArray& bytes) {
  const QString path = AutostartPath();
  // Must be read before Replace, which may create the directory itself.
  const bool made = !QFileInfo(QFileInfo(path).path()).exists();
  atomicfile::Options o;
  o.createDirectories = true;
  const atomicfile::Result r = atomicfile::Replace(path, bytes, o);
  // The uninstall takes the directory along when it is empty again.
  if (r.ok() && made) installrecord::NoteAutostartDirectoryMade();
  return r;
}

}  // namespace

QString AutostartName(const QString& iniPath) {
  const QFileInfo file(iniPath);
  const QString dir = QFileInfo(DefaultIniPath()).path();
  if (file.path() == dir) {
    const QString name = file.fileName();
    if (name == QStringLiteral("tocsin.ini")) return QStringLiteral("tocsin.desktop");
    // tocsin-<n>.ini, n >= 2 written without leading zeros, as New Monitor names them.
    static const QRegularExpression numbered(QStringLiteral("^tocsin-([2-9]|[1-9][0-9]{1,8})\\.ini$"));
    // tocsin-2.ini gives tocsin-2.desktop; tocsin-1.ini, tocsin-02.ini and numbers of more than
    // nine digits fall through to the hash.
    const QRegularExpressionMatch m = numbered.match(name);
    if (m.hasMatch()) return QStringLiteral("tocsin-%1.desktop").arg(m.captured(1));
  }
  const QByteArray hash = QCryptographicHash::hash(QFile::encodeName(iniPath), QCryptographicHash::Sha256);
  return QStringLiteral("tocsin-%1.desktop").arg(QString::fromLatin1(hash.toHex().left(16)));
}

QString AutostartPath() {
  return xdg::ConfigHome() + QStringLiteral("/autostart/") + AutostartName(IniPath());
}

bool AutostartEnabled() {
  const QString user = AutostartPath();
  // A user entry decides alone, even when a system entry says otherwise.
  if (QFileInfo::exists(user)) return !hidden(user);
  const std::optional<QString> system = systemEntry();
  return system && !hidden(*system);
}

QByteArray AutostartEntry(const QString& programPath) {
  QByteArray e = "[Desktop Entry]\n";
  e += "Type=Application\n";
  e += "Name=Tocsin\n";
  e += "Comment=Shows at a glance whether a network server answers\n";
  // Exec is a command line, so each path is quoted as an argument of its own; TryExec below holds
  // a single path and takes a plain string value.
  QString exec = desktopentry::ExecArgument(programPath);
  if (!defaultFile()) exec += QStringLiteral(" --config ") + desktopentry::ExecArgument(IniPath());
  e += "Exec=" + exec.toUtf8() + "\n";
  // A program that has gone (uninstalled, or removed by the package manager) is not started.
  e += "TryExec=" + desktopentry::StringValue(programPath).toUtf8() + "\n";
  e += QByteArray("Icon=") + IconName + "\n";
  e += "X-GNOME-Autostart-enabled=true\n";
  return e;
}

QString AutostartUnavailable(const QString& programPath) {
  const bool launchable = std::none_of(programPath.begin(), programPath.end(), [](QChar c) {
    return c == u'%' || c.category() == QChar::Other_Control;
  });
  return launchable ? QString()
                    : QStringLiteral(
                          "The desktop cannot start Tocsin at login from a folder whose name holds "
                          "a % sign or a line break.");
}

atomicfile::Result SetAutostart(bool on, const QString& programPath) {
  // Checked before anything is written, so a refusal leaves the present entry as it was. Turning
  // off skips the check and works for any program path.
  if (on && !AutostartUnavailable(programPath).isEmpty())
    return atomicfile::Refused(AutostartUnavailable(programPath));
  // The new entry has no Hidden key, so it also undoes an earlier hidden one.
  if (on) return write(AutostartEntry(programPath));
  // Deleting the user's entry here would put the system's back in effect, so a hidden one has to
  // cover it.
  if (systemEntry()) {
    return write(
        "[Desktop Entry]\nType=Application\nName=Tocsin\nHidden=true\nX-GNOME-Autostart-enabled=false\n");
  }
  // A missing file means it is already off, which counts as success.
  if (unlink(QFile::encodeName(AutostartPath()).constData()) != 0 && errno != ENOENT)
    return atomicfile::SystemError(errno);
  return {};
}
