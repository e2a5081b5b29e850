/*
 * Reads the base directories from the environment on every call and caches nothing. The single
 * directories share one absolute-path test; the two search lists split their variable at colons
 * and test each entry.
 */
#include "xdg.h"

#include <QDir>

namespace xdg {

namespace {
std::optional<QString> absolute(const char* var) {
  const QString v = qEnvironmentVariable(var);
  if (v.isEmpty() || !QDir::isAbsolutePath(v)) return std::nullopt;
  return QDir::cleanPath(v);
}
QString home(const char* var, const char* below) {
  return absolute(var).value_or(QDir::cleanPath(QDir::homePath() + QLatin1String(below)));
}
QStringList list(const char* var, const char* fallback) {
  QString v = qEnvironmentVariable(var);
  // The fallback replaces only an unset or empty variable: "rel:/opt/x" gives just /opt/x, and
  // "rel" alone gives an empty list.
  if (v.isEmpty()) v = QLatin1String(fallback);
  QStringList dirs;
  for (const QString& d : v.split(QLatin1Char(':'), Qt::SkipEmptyParts))
    if (QDir::isAbsolutePath(d)) dirs << QDir::cleanPath(d);
  return dirs;
}
}  // namespace

QString ConfigHome() {
  return home("XDG_CONFIG_HOME", "/.config");
}
QString DataHome() {
  return home("XDG_DATA_HOME", "/.local/share");
}
QString StateHome() {
  return home("XDG_STATE_HOME", "/.local/state");
}
std::optional<QString> RuntimeDir() {
  return absolute("XDG_RUNTIME_DIR");
}
QStringList DataDirs() {
  return QStringList{DataHome()} + list("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
}
QStringList ConfigDirs() {
  return list("XDG_CONFIG_DIRS", "/etc/xdg");
}

}  // namespace xdg
