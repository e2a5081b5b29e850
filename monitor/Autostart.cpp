#include "Autostart.h"

#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "atomicfile_qt.h"
#include "desktopentry.h"
#include "xdg.h"

namespace {

const QString EntryName = QStringLiteral("tocsin.desktop");
// The application's own icon, under its application id.
const char* const IconName = TOCSIN_APP_ID;

std::optional<QString> systemEntry() {
  for (const QString& dir : xdg::ConfigDirs()) {
    const QString path = dir + QStringLiteral("/autostart/") + EntryName;
    if (QFileInfo(path).isFile()) return path;
  }
  return std::nullopt;
}

bool hidden(const QString& path) {
  return desktopentry::Value(path, QStringLiteral("Hidden")) == QStringLiteral("true");
}

atomicfile::Result write(const QByteArray& bytes) {
  atomicfile::Options o;
  o.createDirectories = true;
  return atomicfile::Replace(AutostartPath(), bytes, o);
}

}  // namespace

QString AutostartPath() {
  return xdg::ConfigHome() + QStringLiteral("/autostart/") + EntryName;
}

bool AutostartEnabled() {
  const QString user = AutostartPath();
  if (QFileInfo::exists(user)) return !hidden(user);
  const std::optional<QString> system = systemEntry();
  return system && !hidden(*system);
}

QByteArray AutostartEntry(const QString& programPath) {
  QByteArray e = "[Desktop Entry]\n";
  e += "Type=Application\n";
  e += "Name=Tocsin\n";
  e += "Comment=Shows at a glance whether a network server answers\n";
  e += "Exec=" + desktopentry::ExecArgument(programPath).toUtf8() + "\n";
  e += QByteArray("Icon=") + IconName + "\n";
  e += "X-GNOME-Autostart-enabled=true\n";
  return e;
}

atomicfile::Result SetAutostart(bool on, const QString& programPath) {
  if (on) return write(AutostartEntry(programPath));
  if (systemEntry()) {
    return write(
        "[Desktop Entry]\nType=Application\nName=Tocsin\nHidden=true\nX-GNOME-Autostart-enabled=false\n");
  }
  if (unlink(QFile::encodeName(AutostartPath()).constData()) != 0 && errno != ENOENT)
    return atomicfile::SystemError(errno);
  return {};
}
