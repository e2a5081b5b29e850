/*
 * Turns execute texts into desktop-menu changes and answers the group list. An execute passes
 * through ParseCommand() and then Execute(), which hands the work to desktopmenu; the conversation
 * supplies the current group, so a CreateGroup must succeed before an AddItem on the same
 * conversation. The outcome is also stored in one result shared by all conversations.
 */
#include "progman.h"

#include <QFileInfo>
#include <memory>

#include "dde.h"
#include "desktopmenu.h"
#include "text.h"

namespace progman {

namespace {

const QString kCreateGroup = QStringLiteral("[CreateGroup(");
const QString kAddItem = QStringLiteral("[AddItem(");
const QString kEnd = QStringLiteral(")]");

}  // namespace

std::optional<Command> ParseCommand(const QByteArray& data) {
  const qsizetype zero = data.indexOf('\0');
  const QByteArray bytes = zero < 0 ? data : data.left(zero);
  // Checked first because fromUtf8() would not fail on bad bytes but put replacement characters in
  // their place.
  if (!text::IsValidUtf8(bytes)) return std::nullopt;
  const QString t = QString::fromUtf8(bytes);
  if (!t.endsWith(kEnd)) return std::nullopt;
  Command c;
  QString arg;
  if (t.startsWith(kCreateGroup, Qt::CaseInsensitive) && t.size() >= kCreateGroup.size() + kEnd.size()) {
    c.kind = Command::Kind::CreateGroup;
    c.group = t.mid(kCreateGroup.size(), t.size() - kCreateGroup.size() - kEnd.size());
    return c;
  }
  if (t.startsWith(kAddItem, Qt::CaseInsensitive) && t.size() >= kAddItem.size() + kEnd.size()) {
    c.kind = Command::Kind::AddItem;
    arg = t.mid(kAddItem.size(), t.size() - kAddItem.size() - kEnd.size());
    qsizetype comma = arg.lastIndexOf(QLatin1Char(','));
    // The third parameter: an icon that names an application id or a file (it holds a "."), after a title.
    if (comma > 0) {
      const QString icon = arg.mid(comma + 1);
      // comma is at least 1 here, so the start index cannot become -1, which lastIndexOf() takes
      // as the last character. For "app,Notes,com.example.App" comma is 9 and before is 3: the
      // icon is cut off and the split at 3 gives "app" and "Notes". For "app,a,b" the "b" has no
      // ".", so the command line is "app,a" and the title "b".
      const qsizetype before = arg.lastIndexOf(QLatin1Char(','), comma - 1);
      if (before >= 0 && before + 1 < comma && icon.contains(QLatin1Char('.')) &&
          desktopmenu::IconAcceptable(icon)) {
        c.icon = icon;
        arg.truncate(comma);
        comma = before;
      }
    }
    if (comma < 0) {
      c.commandLine = arg;
      // Only the last extension goes: "/opt/my.tool.sh" gives the title "my.tool".
      c.title = QFileInfo(arg).completeBaseName();
    } else {
      c.commandLine = arg.left(comma);
      c.title = arg.mid(comma + 1);
    }
    return c;
  }
  return std::nullopt;
}

atomicfile::Result Execute(const Command& command, QString& currentGroup) {
  if (command.kind == Command::Kind::CreateGroup) {
    // Cleared before the attempt, so that after a failed CreateGroup the next AddItem fails
    // instead of landing in the previous group.
    currentGroup.clear();
    const atomicfile::Result r = desktopmenu::CreateGroup(command.group);
    if (r.ok()) currentGroup = command.group;
    return r;
  }
  if (currentGroup.isEmpty())
    return atomicfile::Refused(QStringLiteral("No group was created or opened before the item"));
  return desktopmenu::AddItem(currentGroup, command.commandLine, command.title, command.icon);
}

namespace {
// Overwritten by each execute of any conversation, so read it before the next one is sent.
atomicfile::Result lastResult;
}

atomicfile::Result LastCommandResult() {
  return lastResult;
}

QByteArray GroupsReply() {
  QByteArray reply = desktopmenu::GroupNames().join(QLatin1String("\r\n")).toUtf8();
  // With no groups the reply is this zero byte alone.
  reply.append('\0');
  return reply;
}

namespace {

class ProgManServerConversation : public TDdeServerConv {
 public:
  void Request(const QString& item, Reply reply) override {
    if (text::SameNoCase(item, QStringLiteral("Groups")))
      reply(GroupsReply());
    else
      reply(std::nullopt);
  }
  // The execute's result is the command's: a text that does not parse, a refused value and a file that
  // could not be written all fail it. A text that does not parse leaves the conversation's group as it was.
  bool Execute(const QByteArray& data) override {
    const auto c = ParseCommand(data);
    lastResult = c ? progman::Execute(*c, group_)
                   : atomicfile::Refused(QStringLiteral("The command is not one the program manager knows"));
    return lastResult.ok();
  }

 private:
  QString group_;  // the group of this conversation's last CreateGroup
};

class ProgManServer : public TDdeServer {
 public:
  QStringList Topics() const override { return {QStringLiteral("PROGMAN")}; }
  std::unique_ptr<TDdeServerConv> Connect(const QString&) override {
    return std::make_unique<ProgManServerConversation>();
  }
};

}  // namespace

}  // namespace progman

void RegisterProgManServer() {
  dde::RegisterStarter(QStringLiteral("PROGMAN"), [](const QString&) {
    // Registering under the same name fills in the server beside this starter, and the opening
    // that ran the starter then finds it on its second attempt.
    dde::RegisterServer(QStringLiteral("PROGMAN"), std::make_shared<progman::ProgManServer>());
    return true;
  });
}
