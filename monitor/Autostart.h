#pragma once
// Start at login: the user's autostart entry of the XDG Autostart specification in
// $XDG_CONFIG_HOME/autostart (~/.config when that is unset, empty or relative), one entry per settings file:
// tocsin.desktop for the default file, tocsin-<n>.desktop for tocsin-<n>.ini beside it (n >= 2), else
// tocsin-<the first 16 hex digits of the SHA-256 of the file's absolute path>.desktop. An entry of another
// file than the default starts the program with --config and that file's absolute path.
//
// The entry in effect is the user's when there is one, otherwise the first of that name in the system's
// autostart directories ($XDG_CONFIG_DIRS/autostart); an entry with Hidden=true counts as off.
#include <QString>
#include <optional>

#include "atomicfile_qt.h"

// The entry's file name for the settings file at iniPath (absolute).
QString AutostartName(const QString& iniPath);

// The user's entry for the monitor's settings file (IniPath()).
QString AutostartPath();

// Whether the monitor starts at login.
bool AutostartEnabled();

// The entry that turning it on writes, for the program at programPath (absolute).
QByteArray AutostartEntry(const QString& programPath);

// Why Start at Login cannot run the program at programPath (a "%" or a control character in it, which no
// Exec value can carry for every launcher), or empty when it can.
QString AutostartUnavailable(const QString& programPath);

// On: refused for a program that AutostartUnavailable() (EINVAL and that reason); else writes the user's
// entry (its directory made when missing) in one atomic replacement. Off: removes the user's entry, or, when
// a system entry of that name exists, writes a user entry with Hidden=true. A failure carries the system's
// cause; the file is AutostartPath().
atomicfile::Result SetAutostart(bool on, const QString& programPath);
