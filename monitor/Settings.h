#pragma once
// The monitor's settings file: its place, its two readers and its writer, and the working settings.
//
// The file is tocsin.ini in $XDG_CONFIG_HOME (~/.config when that is unset, empty or relative), one section
// "Tocsin" with the keys "Server Address", "Server Name", "Screen Location" and "Frequency". Each reader
// opens and reads the file once for all its keys; only a regular file is read, anything else reads as
// no file. Readers never create the file or its directory; the writer creates the directory (mode 0700)
// when it is missing.
#include <QString>
#include <optional>

#include "atomicfile_qt.h"
#include "profile.h"

// The monitor's working settings, one instance for the program's lifetime.
struct TMonitorSettings {
  QString ServerAddress;      // address text handed to the probe, at most 255 characters
  QString ServerNameText;     // server name last taken from the setup dialog, at most 255 characters
  qint16 ScreenLocation = 4;  // corner 1 top left, 2 top right, 3 bottom left, 4 bottom right
  qint16 Frequency = 60;      // seconds between checks, 10..3600 after clamping
  bool NoAddress = false;     // no server address is set: no probe is made
};

extern TMonitorSettings MonitorSettings;  // the program's one instance

// The start-up reader's default address, which marks a missing key: "½NO ADDRESS½". Never written.
extern const QString NoAddressText;
// "000.000.000.000": the dialog reader's default, what Save writes for an empty field, and after the setup
// dialog has been used the text of the no-address state.
extern const QString BlankAddress;

// The path of the settings file; never cut. The default one unless SetIniPath() named another.
QString IniPath();
// The default settings file, tocsin.ini in $XDG_CONFIG_HOME.
QString DefaultIniPath();
// Runs the monitor on the file at path (absolute) instead of the default one.
void SetIniPath(const QString& path);
// Whether the monitor runs on a file that the command line named.
bool IniPathGiven();
// The value of --config made absolute (against the working directory), or, when it is empty or names a
// directory, nullopt with the reason in error.
std::optional<QString> ConfigOptionPath(const QString& value, QString* error);

// Fills ServerAddress, ScreenLocation, Frequency (each clamped) and NoAddress (true only when the address
// key is missing); returns the server name text for the status window's label. ServerNameText is untouched.
// With notify, also reads the Notify key (ReadNotifySetting()'s rule) in the same read of the file.
QString ReadStartupSettings(TMonitorSettings& s, bool* notify = nullptr);

struct DialogSettings {
  QString address;
  QString name;
  qint16 corner;    // clamped to 1..4
  qint32 interval;  // clamped to 10..3600 as a 32-bit number
};
// The values the setup dialog shows when it opens.
DialogSettings ReadDialogSettings();

// Writes the four keys in order, values as passed (integers as signed decimal text), in one atomic
// replacement of the file: afterwards it holds all four new values or, after a failure, its old bytes. A
// value with a control character is refused before anything is written. The result gives the cause.
atomicfile::Result WriteSettings(const QString& address, const QString& name, qint16 corner, qint32 interval);

// 10..3600.
qint16 ClampFrequency(qint32 v);
// 1..4; a corner out of range is 4 (bottom right), never the nearest bound.
qint16 ClampScreenLocation(qint32 v);
// Save's rule for the address field: an empty text or a single space becomes BlankAddress.
QString ApplyBlankAddressRule(const QString& address);

// "Notify" in [Tocsin]: 1 sends a desktop notification when the verdict changes. A missing key, or any
// other value, is 0.
bool ReadNotifySetting();
// Writes the key alone ("1" or "0"), the rest of the file kept, in one atomic replacement of the file. A
// refused write carries the system's cause.
atomicfile::Result WriteNotifySetting(bool on);
