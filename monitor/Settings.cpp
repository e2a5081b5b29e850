#include "Settings.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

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

QString configDir() {
  return xdg::ConfigHome();
}

// Creates dir and its missing parents with mode 0700 (less nothing: the settings are the user's alone).
bool makeDir(const QString& dir) {
  struct stat st;
  const QByteArray path = QFile::encodeName(dir);
  if (stat(path.constData(), &st) == 0) return S_ISDIR(st.st_mode);
  const QString parent = QFileInfo(dir).path();
  if (parent != dir && !makeDir(parent)) return false;
  return mkdir(path.constData(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

QString IniPath() {
  return configDir() + QStringLiteral("/tocsin.ini");
}

qint16 ClampFrequency(qint32 v) {
  return qint16(v < 10 ? 10 : v > 3600 ? 3600 : v);
}

qint16 ClampScreenLocation(qint32 v) {
  return qint16(v < 1 || v > 4 ? 4 : v);
}

QString ApplyBlankAddressRule(const QString& address) {
  return address.isEmpty() || address == QStringLiteral(" ") ? BlankAddress : address;
}

QString ReadStartupSettings(TMonitorSettings& s) {
  const QString ini = IniPath();
  s.ServerAddress = text::cut(ReadProfileString(ini, Section, KeyAddress, NoAddressText));
  const QString name = text::cut(ReadProfileString(ini, Section, KeyName, KeyName));
  // The fields are 16-bit: the low 16 bits are stored, then clamped.
  s.ScreenLocation = qint16(ReadProfileInt(ini, Section, KeyLocation, 4));
  s.Frequency = qint16(ReadProfileInt(ini, Section, KeyFrequency, 60));
  s.NoAddress = s.ServerAddress == NoAddressText;
  s.Frequency = ClampFrequency(s.Frequency);
  s.ScreenLocation = ClampScreenLocation(s.ScreenLocation);
  return name;
}

DialogSettings ReadDialogSettings() {
  const QString ini = IniPath();
  DialogSettings d;
  d.address = text::cut(ReadProfileString(ini, Section, KeyAddress, BlankAddress));
  d.name = text::cut(ReadProfileString(ini, Section, KeyName, KeyName));
  d.corner = ClampScreenLocation(qint16(ReadProfileInt(ini, Section, KeyLocation, 4)));
  d.interval = ClampFrequency(ReadProfileInt(ini, Section, KeyFrequency, 10));
  return d;
}

bool WriteSettings(const QString& address, const QString& name, qint16 corner, qint32 interval) {
  const QString ini = IniPath();
  if (!makeDir(QFileInfo(ini).path())) return false;
  return WriteProfileString(ini, Section, KeyAddress, text::cut(address)) &&
         WriteProfileString(ini, Section, KeyName, text::cut(name)) &&
         WriteProfileString(ini, Section, KeyLocation, QString::number(corner)) &&
         WriteProfileString(ini, Section, KeyFrequency, QString::number(interval));
}

