#pragma once
// The program-group server: answers as service "PROGMAN", topic "PROGMAN", and keeps its groups and items
// as freedesktop.org desktop-menu files, in the layout that `xdg-desktop-menu install --mode user` writes:
//
//   group:  $XDG_DATA_HOME/desktop-directories/tocsin-G.directory            (Name = the group's name)
//           $XDG_CONFIG_HOME/menus/applications-merged/user-tocsin-G.menu    (a submenu of Applications)
//   item:   $XDG_DATA_HOME/applications/tocsin-G-T.desktop                   (included by the group's menu)
//
// G and T are SafeName() of the group name and the item title. Every file is replaced atomically.
//
// Executes: "[CreateGroup(name)]" makes a group, or opens it when it exists; "[AddItem(command line,title)]"
// adds an item to the group that the conversation's last CreateGroup made or opened (none: nothing happens),
// replacing an item of the same title. An execute holds exactly one command; the argument is everything
// between the opening "(" and the final ")]", taken literally, and AddItem splits it at its last ",". A text
// that does not parse, and a name, title or command line that holds a control character, write nothing.
// The request "Groups" answers the names of the groups in the user's merged menus, CR LF between them.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// Registers the program-group server's starter under "PROGMAN": the first opening of a conversation with
// it starts the server. Call it before any conversation is opened.
void RegisterProgManServer();

namespace progman {

struct Command {
  enum class Kind { CreateGroup, AddItem };
  Kind kind = Kind::CreateGroup;
  QString group;        // CreateGroup
  QString commandLine;  // AddItem
  QString title;        // AddItem
};

// Parses one execute: the bytes up to the first zero, as UTF-8. nullopt when the text is not valid UTF-8 or
// not exactly one command. The command names are matched without regard to case. An AddItem without ","
// takes its title from the program's file name without its extension.
std::optional<Command> ParseCommand(const QByteArray& data);

// Whether a name, title or command line may be written: not empty, no control character (CR, LF and
// character 26 among them: a group name must stay one line of the "Groups" reply).
bool Acceptable(const QString& value);

// The one-to-one file-name form of a name: letters and digits stay, every other byte of its UTF-8 becomes
// "_" and two upper-case hex digits. A form longer than 80 characters is cut and ends in "__" and 16 hex
// digits of the name's SHA-256 ("__" never occurs otherwise). No "/", no ".", no control characters.
QString SafeName(const QString& name);

// A value of type string in a desktop entry: "\" doubled, leading and trailing blanks as "\s".
QString DesktopString(const QString& value);

// The Exec value that runs the program at path with no arguments: quoted, with '"', '`', '$' and '\'
// escaped, "%" doubled, then escaped as a string value.
QString ExecValue(const QString& path);

// Text for XML character data and attribute values.
QString XmlEscape(const QString& text);

// The menu directories, from the environment at the time of the call.
QString DirectoryDir();    // $XDG_DATA_HOME/desktop-directories
QString ApplicationDir();  // $XDG_DATA_HOME/applications
QString MergedMenuDir();   // $XDG_CONFIG_HOME/menus/applications-merged

// Carries out one command. currentGroup is the conversation's group: CreateGroup sets it (clears it when it
// is refused or fails), AddItem uses it. A value that is not Acceptable() is refused and writes nothing.
// True when every file was written; false leaves earlier files as they were.
bool Execute(const Command& command, QString& currentGroup);

// The names of the groups in the user's merged menus: menu files in name order, submenus in file order,
// each name once. A group's name is the Name of its directory file, or the submenu's name without one.
QStringList GroupNames();

// The "Groups" reply: the names, CR LF between them.
QByteArray GroupsReply();

}  // namespace progman
