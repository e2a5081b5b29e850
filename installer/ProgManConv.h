#pragma once
// The installer's conversations with the program manager: the group listing read when the options page is
// created, and the registration conversation over which the install run creates the group and the item.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "atomicfile_qt.h"
#include "dde.h"

// Reads the names of the program groups over a short conversation (service and topic "PROGMAN", request
// "Groups", 1000 ms at most). Empty when no program manager answers; nothing is reported.
QStringList ListProgramGroups();

// The reply to "Groups" as names: a line ends at CR LF, a lone CR or a lone LF; the text ends at a zero
// byte or character 26; a line keeps its first 255 characters; empty lines between others are empty names
// and a final line break adds no name.
QStringList SplitGroupReply(const QByteArray& reply);

// "[CreateGroup(" + group + ")]". Not cut: a cut command loses its ")]" and would be ignored.
QString GroupCommand(const QString& group);

// "[AddItem(" + directory (ending in "/") + item file + "," + item title + ")]", with "," + icon before
// the ")]" when an icon is given. Not cut either.
QString ItemCommand(const QString& dirEndingInSlash, const QString& itemFile, const QString& itemTitle,
                    const QString& icon = {});

// The program's path in double quotes, '"' and '\' escaped with a backslash.
QString QuotedProgram(const QString& path);

// "[AddItem(" + QuotedProgram(program) + " --uninstall," + title + "," + icon + ")]": the item that runs the
// installed program's uninstall.
QString UninstallItemCommand(const QString& program, const QString& title, const QString& icon);

// The options page's conversation. Creating it is the opening at load: service "ProgMan", empty topic,
// automatic mode. When that opening fails the conversation stays unusable for the rest of the run.
class TProgManRegistration {
 public:
  TProgManRegistration();

  // Opens the link unless it is open or unusable; the result shows only as a failed command.
  void OpenRegistration();

  // Sends a command, which the program manager carries out before it answers. True when it was carried out.
  bool SendProgManCommand(const QString& command);
  // Why the last command failed: our program manager's cause, ECANCELED from another one, or ENOTCONN when
  // none answered.
  const atomicfile::Result& LastCommandResult() const { return result_; }

  // Ends the conversation.
  void CloseRegistration();

  TDdeClientConv& DDEClient() { return DDEClient_; }

 private:
  TDdeClientConv DDEClient_;
  atomicfile::Result result_;
};
