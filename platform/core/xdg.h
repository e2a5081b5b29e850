#pragma once
// The user's base directories of the XDG Base Directory specification, decided in one place.
//
// Each *Home() is the variable's value when it is an absolute path (cleaned), else the default below $HOME.
// An unset, empty or relative variable counts as unset. Nothing is created.
#include <QString>
#include <QStringList>
#include <optional>

namespace xdg {

QString ConfigHome();  // $XDG_CONFIG_HOME, default ~/.config
QString DataHome();    // $XDG_DATA_HOME, default ~/.local/share
QString StateHome();   // $XDG_STATE_HOME, default ~/.local/state

// $XDG_RUNTIME_DIR when absolute; it has no default, so nullopt when unset, empty or relative.
std::optional<QString> RuntimeDir();

// DataHome() followed by the absolute entries of $XDG_DATA_DIRS (default /usr/local/share:/usr/share).
QStringList DataDirs();
// The absolute entries of $XDG_CONFIG_DIRS (default /etc/xdg); ConfigHome() not included.
QStringList ConfigDirs();

}  // namespace xdg
