/*
 * Shields tests from the machine by rewriting process-wide environment variables and answering
 * message boxes without a user. EnvVar and TempHome save old values and put them back, so nested
 * scopes must end in reverse order. TestEnvironment leaves its variables set, and BoxRecorder
 * clears the message-box hook at its end.
 */
#include "support.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace support {

bool InCi() {
  return qgetenv("CI") == "true";
}

QString FindProgram(const QString& name) {
  return QStandardPaths::findExecutable(name);
}

QString SessionBusScript() {
  return QStringLiteral(TOCSIN_SOURCE_DIR "/tests/support/session-bus");
}

QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : "<unreadable " + QFile::encodeName(path) + ">";
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  // QFile buffers its writes, so an error such as a full disk may surface only at the flush.
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
}

// Reads the old value before changing it; a null old_ means the variable was unset, which differs
// from set but empty. Only the pointer to the name is kept, so the string must outlive the object.
EnvVar::EnvVar(const char* name, const std::optional<QByteArray>& value) : name_(name), old_(qgetenv(name)) {
  if (value)
    qputenv(name, *value);
  else
    qunsetenv(name);
}

EnvVar::~EnvVar() {
  if (old_.isNull())
    qunsetenv(name_);
  else
    qputenv(name_, old_);
}

TestEnvironment::TestEnvironment() {
  const QString root = dir_.path();
  for (const char* sub : {"/home/.config", "/home/.local/share", "/home/.local/state", "/run",
                          "/config-dirs", "/data-dirs"})
    QDir().mkpath(root + sub);
  // The XDG specification requires the runtime directory to be accessible to its owner alone.
  QFile::setPermissions(root + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // Lies outside dir_, so it outlasts the temporary directory and later runs can reuse it.
  const QString cache = QStringLiteral(TOCSIN_BINARY_DIR "/tests/xdg-cache");
  QDir().mkpath(cache);
  const std::pair<const char*, QString> set[] = {
      {"HOME", root + "/home"},
      {"XDG_CONFIG_HOME", root + "/home/.config"},
      {"XDG_DATA_HOME", root + "/home/.local/share"},
      {"XDG_STATE_HOME", root + "/home/.local/state"},
      {"XDG_RUNTIME_DIR", root + "/run"},
      {"XDG_CACHE_HOME", cache},
      {"XDG_CONFIG_DIRS", root + "/config-dirs"},
      {"XDG_DATA_DIRS", root + "/data-dirs"},
      {"FONTCONFIG_FILE", QStringLiteral(TOCSIN_SOURCE_DIR "/tests/support/fonts.conf")},
      {"LANG", "C.UTF-8"},
      {"LC_ALL", "C.UTF-8"},
      // An address libdbus cannot connect to: no bus, and none autolaunched.
      {"DBUS_SESSION_BUS_ADDRESS", "disabled:"},
  };
  for (const auto& [name, value] : set) qputenv(name, value.toUtf8());
  for (const char* name : {"LANGUAGE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "AT_SPI_BUS_ADDRESS",
                           "DBUS_STARTER_ADDRESS", "DBUS_STARTER_BUS_TYPE", "XDG_CURRENT_DESKTOP",
                           "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE"})
    qunsetenv(name);
}

TempHome::TempHome() {
  // Must come before the first qputenv below, or the destructor would restore the temporary paths.
  for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
    saved_.emplace_back(var, qgetenv(var));
  // The state directory is not created here, unlike config, data and run.
  QDir().mkpath(config());
  QDir().mkpath(data());
  QDir().mkpath(path() + "/run");
  QFile::setPermissions(path() + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("HOME", path().toUtf8());
  qputenv("XDG_CONFIG_HOME", config().toUtf8());
  qputenv("XDG_DATA_HOME", data().toUtf8());
  qputenv("XDG_STATE_HOME", state().toUtf8());
  qputenv("XDG_RUNTIME_DIR", (path() + "/run").toUtf8());
}

TempHome::~TempHome() {
  // Runs before dir_ is destroyed, so the variables stop naming the directory before it is
  // removed.
  for (const auto& [var, value] : saved_) {
    if (value.isNull())
      qunsetenv(var.constData());
    else
      qputenv(var.constData(), value);
  }
}

BoxRecorder::BoxRecorder() {
  // The hook captures this, so the recorder must stay at one address until its destructor clears
  // the hook.
  msgbox::SetHook([this](const msgbox::Shown& s) {
    shown_.push_back(s);
    if (!answers_.empty()) {
      // Queued answers are used in order and are not checked against the buttons the box offers.
      auto a = answers_.front();
      answers_.erase(answers_.begin());
      return a;
    }
    // The order of this list decides, not the box's layout: Yes with No gives Yes, No with Cancel
    // gives No. A box with none of the four, such as Retry alone, gets Ok.
    for (auto b : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
      if (s.buttons & b) return b;
    return QMessageBox::Ok;
  });
}

BoxRecorder::~BoxRecorder() {
  msgbox::SetHook({});
}

}  // namespace support
