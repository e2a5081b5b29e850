#pragma once
// The user's program groups as freedesktop.org desktop-menu files, in the layout that
// `xdg-desktop-menu install --mode user` writes:
//
//   group:  $XDG_DATA_HOME/desktop-directories/tocsin-G.directory            (Name = the group's name)
//           $XDG_CONFIG_HOME/menus/applications-merged/user-tocsin-G.menu    (a submenu of Applications)
//   item:   $XDG_DATA_HOME/applications/tocsin-G-T.desktop                   (included by the group's menu)
//
// G and T are SafeName() of the group name and the item title, so every file stays inside its directory.
// Every file is replaced atomically. Directories are taken from the environment at the time of each call.
#include <QString>
#include <QStringList>

#include "atomicfile_qt.h"
#include "windowclass.h"

namespace desktopmenu {

// Whether a name, title or command line may be written: not empty, no control character (CR, LF and
// character 26 among them: a group name must stay one line of the "Groups" reply).
bool Acceptable(const QString& value);

// The one-to-one file-name form of a name: letters and digits stay, every other byte of its UTF-8 becomes
// "_" and two upper-case hex digits. A form longer than 80 characters is cut and ends in "__" and 16 hex
// digits of the name's SHA-256 ("__" never occurs otherwise). No "/", no ".", no control characters.
QString SafeName(const QString& name);

// Text for XML character data and attribute values.
QString XmlEscape(const QString& text);

// The menu directories.
QString DirectoryDir();    // $XDG_DATA_HOME/desktop-directories
QString ApplicationDir();  // $XDG_DATA_HOME/applications
QString MergedMenuDir();   // $XDG_CONFIG_HOME/menus/applications-merged

// Our files of a group and of one of its items (absolute paths; they need not exist). For another
// program's group only the menu and item files are ours.
QString GroupDirectoryFile(const QString& group);
QString GroupMenuFile(const QString& group);
QString ItemFile(const QString& group, const QString& title);

// The desktop-file ids (file names in ApplicationDir()) of a group's items, in name order.
QStringList GroupItems(const QString& group);

// Makes the group's directory and menu files where they are missing; an existing file is kept as it is.
// A group that another program's merged menu shows under this name (and that is not ours) is opened
// instead: our menu file names that program's submenu and directory file, so that the desktop shows one
// menu with the items of both, and no directory file of ours is written. Another program's files are
// never written. Fails when the group is not Acceptable() (EINVAL and the reason) or a file could not be
// written (the system's cause); the files this call made are then removed again.
atomicfile::Result CreateGroup(const QString& group);

// An item's command line. The form '"program" arg...' (a leading double-quoted path, '\"' and '\\' its only
// escapes, then arguments of letters, digits and "-", one blank before each) runs the program with those
// arguments; every other text is the program alone, taken whole, quotes and blanks included.
struct CommandLine {
  QString program;
  QStringList arguments;
};
CommandLine SplitCommandLine(const QString& commandLine);

// An item's icon: an icon-theme name (letters, digits, ".", "_", "-", not starting with ".") or an
// absolute path without control characters.
bool IconAcceptable(const QString& icon);

// The window class that the program's file tells (windowclass.h): the first class there that is an
// icon-theme name as IconAcceptable() takes it; empty when there is none or the file cannot be read.
QString WindowClassOf(const QString& program);

// Adds an item that runs commandLine to the group (made or opened first, as CreateGroup does), replacing
// an item of the same title, and rewrites our menu file of the group to include all its items. The entry's
// Icon is icon, or a generic one when icon is empty; its StartupWMClass is WindowClassOf() its program, when
// there is one. Fails when a value is not Acceptable() or the icon not IconAcceptable() (EINVAL and the
// reason), or a file could not be written (the system's cause); every file is then as it was before the
// call (new files removed, replaced ones given their old bytes back).
atomicfile::Result AddItem(const QString& group, const QString& commandLine, const QString& title,
                           const QString& icon = {});

// The names of the groups in the user's merged menus: menu files in name order, submenus in file order,
// each name once. A group's name is the Name of its directory file, or the submenu's name without one.
QStringList GroupNames();

}  // namespace desktopmenu
