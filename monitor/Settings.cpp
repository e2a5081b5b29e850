/*
 * Finds, reads and writes the settings file's one section and holds the working copy of its
 * values. IniPath() picks the file anew for each read and write, so SetIniPath() has to run before
 * the first of them. The start-up and dialog readers share readRaw(), which gives raw bytes or
 * nothing for each key; textOr() and intOr() decode those or put in that reader's own default, and
 * the clamps bring the numbers into range. The writers make the directory first and leave the file
 * itself to profile::WriteProfileStrings().
 */
#include "Settings.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "profile.h"
#include "text.h"
#include "xdg.h"

TMonitorSettings MonitorSettings;

const QString NoAddressText = QStringLiteral("\u00BDNO ADDRESS\u00BD");
const QString BlankAddress = QStringLiteral("000.000.000.000");

namespace {

const QString Section = QStringLiteral("Tocsin");
const QString KeyAddress = QStringLiteral("Server Address");
const QString KeyName = QStringLiteral("Server Name");
const QString KeyLocation = QStringLiteral("Screen Location");
const QString KeyFrequency = QStringLiteral("Frequency");
const QString KeyNotify = QStringLiteral("Notify");

QString configDir() {
  return xdg::ConfigHome();
}

// Creates dir and its missing parents with mode 0700 (less nothing: the settings are the user's alone).
bool makeDir(const QString& dir) {
  struct stat st;
  const QByteArray path = QFile::encodeName(dir);
  if (stat(path.constData(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    // The writers turn errno into their result, so a path taken by something other than a
    // directory needs a cause set by hand.
    errno = ENOTDIR;
    return false;
  }
  // The path of "/" is "/" again, which ends the recursion; missing parents are made from the top
  // down.
  const QString parent = QFileInfo(dir).path();
  if (parent != dir && !makeDir(parent)) return false;
  // EEXIST counts as success: another process can make the directory between stat() and here.
  return mkdir(path.constData(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

namespace {
// A static inside a function is built at its first use, whatever the order in which the program's
// globals are set up.
QString& givenPath() {
  static QString path;
  return path;
}
}  // namespace

QString DefaultIniPath() {
  return configDir() + QStringLiteral("/tocsin.ini");
}

QString IniPath() {
  return givenPath().isEmpty() ? DefaultIniPath() : givenPath();
}

// An empty path brings the default file back, since empty stands for "none given".
void SetIniPath(const QString& path) {
  givenPath() = path;
}

bool IniPathGiven() {
  return !givenPath().isEmpty();
}

std::optional<QString> ConfigOptionPath(const QString& value, QString* error) {
  if (value.isEmpty()) {
    if (error) *error = QStringLiteral("the settings file's name is empty");
    return std::nullopt;
  }
  // cleanPath() drops a trailing "/", so the test for one below looks at value, not at path.
  const QString path = QDir::cleanPath(QDir::current().absoluteFilePath(value));
  // A name ending in "/" means a directory even when none exists.
  if (QFileInfo(path).isDir() || value.endsWith(QLatin1Char('/'))) {
    if (error) *error = QStringLiteral("'%1' is a directory, not a settings file").arg(value);
    return std::nullopt;
  }
  return path;
}

// Takes 32 bits so that 40000 is cut to 3600 before it is narrowed; the result fits in 16 bits.
qint16 ClampFrequency(qint32 v) {
  return qint16(v < 10 ? 10 : v > 3600 ? 3600 : v);
}

qint16 ClampScreenLocation(qint32 v) {
  return qint16(v < 1 || v > 4 ? 4 : v);
}

QString ApplyBlankAddressRule(const QString& address) {
  return address.isEmpty() || address == QStringLiteral(" ") ? BlankAddress : address;
}

namespace {

// The keys' raw values in one read of the file: address, name, corner, interval and, when asked, Notify.
struct RawSettings {
  std::optional<QByteArray> address, name, location, frequency, notify;
};

// The values come back by position, so the order of the keys here must match the order of
// RawSettings' fields.
RawSettings readRaw(bool withNotify = false) {
  QStringList keys{KeyAddress, KeyName, KeyLocation, KeyFrequency};
  if (withNotify) keys << KeyNotify;
  const auto v = profile::ReadProfileValues(IniPath(), Section, keys);
  return {v[0], v[1], v[2], v[3], withNotify ? v[4] : std::nullopt};
}

bool notifyOn(const std::optional<QByteArray>& v) {
  return v && profile::ParseInt(*v) == 1;
}

QString textOr(const std::optional<QByteArray>& v, const QString& deflt) {
  return text::Cut(v ? text::DecodeUtf8OrCp1252(*v) : deflt);
}

qint32 intOr(const std::optional<QByteArray>& v, qint32 deflt) {
  return v ? profile::ParseInt(*v).value_or(deflt) : deflt;
}

}  // namespace

QString ReadStartupSettings(TMonitorSettings& s, bool* notify) {
  const RawSettings raw = readRaw(notify != nullptr);
  if (notify) *notify = notifyOn(raw.notify);
  s.ServerAddress = textOr(raw.address, NoAddressText);
  const QString name = textOr(raw.name, KeyName);
  // The fields are 16-bit: the low 16 bits are stored, then clamped.
  s.ScreenLocation = qint16(intOr(raw.location, 4));
  // 65600 is stored as 64 and stays 64; 70000 is stored as 4464 and then clamped to 3600.
  s.Frequency = qint16(intOr(raw.frequency, 60));
  s.NoAddress = s.ServerAddress == NoAddressText;
  s.Frequency = ClampFrequency(s.Frequency);
  s.ScreenLocation = ClampScreenLocation(s.ScreenLocation);
  return name;
}

// A missing address reads as BlankAddress here and a missing interval as 10, not 60. The interval
// is clamped with all its 32 bits, so 65600 gives 3600.
DialogSettings ReadDialogSettings() {
  const RawSettings raw = readRaw();
  DialogSettings d;
  d.address = textOr(raw.address, BlankAddress);
  d.name = textOr(raw.name, KeyName);
  d.corner = ClampScreenLocation(qint16(intOr(raw.location, 4)));
  d.interval = ClampFrequency(intOr(raw.frequency, 10));
  return d;
}

atomicfile::Result WriteSettings(const QString& address, const QString& name, qint16 corner,
                                 qint32 interval) {
  const QString ini = IniPath();
  const QString dir = QFileInfo(ini).path();
  // The cause is taken from errno at once, before another call can change it.
  if (!makeDir(dir)) return atomicfile::SystemError(errno);
  return profile::WriteProfileStrings(ini, Section,
                                      {{KeyAddress, text::Cut(address)},
                                       {KeyName, text::Cut(name)},
                                       {KeyLocation, QString::number(corner)},
                                       {KeyFrequency, QString::number(interval)}});
}

bool ReadNotifySetting() {
  return notifyOn(profile::ReadProfileValues(IniPath(), Section, {KeyNotify})[0]);
}

atomicfile::Result WriteNotifySetting(bool on) {
  const QString ini = IniPath();
  if (!makeDir(QFileInfo(ini).path())) return atomicfile::SystemError(errno);
  return profile::WriteProfileStrings(ini, Section,
                                      {{KeyNotify, on ? QStringLiteral("1") : QStringLiteral("0")}});
}
