#pragma once
// The program-group server: answers as service "PROGMAN", topic "PROGMAN", and keeps its groups and items
// as desktop-menu files (desktopmenu.h).
//
// Executes: "[CreateGroup(name)]" makes a group, or opens it when it exists; "[AddItem(command line,title)]"
// and "[AddItem(command line,title,icon)]" add an item to the group that the conversation's last CreateGroup
// made or opened (none: the command fails), replacing an item of the same title. The item's command line
// may carry arguments (desktopmenu::SplitCommandLine), its program tells the item's StartupWMClass
// (desktopmenu::WindowClassOf). An execute holds exactly one command; the argument is everything between
// the opening "(" and the final ")]", taken literally, and AddItem splits it at its last ",". Each execute is
// carried out before it is answered, and its answer is the command's result: a text that does not parse, a
// name, title or command line that holds a control character, and a file that cannot be written fail it,
// and a failed command leaves no file of its own behind.
// The request "Groups" answers the names of the groups in the user's merged menus, CR LF between them.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

#include "atomicfile_qt.h"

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
  QString icon;         // AddItem's optional third parameter; empty without it
};

// Parses one execute: the bytes up to the first zero, as UTF-8. nullopt when the text is not valid UTF-8 or
// not exactly one command. The command names are matched without regard to case. An AddItem without ","
// takes its title from the program's file name without its extension. The text after AddItem's last ","
// is the icon, and the title is the text between the last two, when there are two, the title between them
// is not empty, and the icon holds a "." and is desktopmenu::IconAcceptable() (an application id such as
// com.example.App, or a file's path); otherwise the text after the last "," is the title, as without icon.
std::optional<Command> ParseCommand(const QByteArray& data);

// Carries out one command. currentGroup is the conversation's group: CreateGroup sets it (clears it when it
// is refused or fails), AddItem uses it. A value that is not desktopmenu::Acceptable() is refused and writes
// nothing.
// Succeeds when every file was written; on a failure the command's own new files are removed again.
atomicfile::Result Execute(const Command& command, QString& currentGroup);

// The result of the last execute that a conversation with the server carried out or refused, with its
// cause: the execute itself tells its sender only whether it succeeded.
atomicfile::Result LastCommandResult();

// The "Groups" reply: the names, CR LF between them.
QByteArray GroupsReply();

}  // namespace progman
