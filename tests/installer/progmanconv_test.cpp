/*
 * Checks how the installer talks to a program manager over DDE: splitting the group list it
 * replies with, building command texts, and sending them through TProgManRegistration. Most
 * conversation tests use a FakeProgMan, whose fields script the answers and record what was
 * executed; the last two use the server that RegisterProgManServer provides, with a temporary
 * home. A registration connects when it is constructed, so a server must be registered before it.
 * Commands go between OpenRegistration and CloseRegistration, the group before its item.
 */
#include "ProgManConv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>

#include "dde.h"
#include "desktopmenu.h"
#include "fakes.h"
#include "progman.h"
#include "support.h"

namespace {

class ProgManConv : public ::testing::Test {
 protected:
  void SetUp() override { dde::ClearRegistry(); }
  // The registry and the timeout outlive a test. One test lowers the timeout to 100, so the value
  // 1000 is put back here for those that follow.
  void TearDown() override {
    dde::ClearRegistry();
    dde::SetRequestTimeout(1000);
  }
  // The test shares the server object with the registry, so it can change the reply between calls
  // and read the records afterwards.
  static std::shared_ptr<support::FakeProgMan> fake() {
    auto s = support::FakeProgMan::registered();
    s->groupsReply = QByteArray("A\r\nB\r\nC\r\n");
    return s;
  }
};

TEST(GroupReply, SplitsLinesAsTheProgramManagerWritesThem) {
  const QString long300(300, 'L');
  struct Case {
    const char* name;
    QByteArray reply;
    QStringList want;
  };
  // CR LF counts as one break, but LF CR as two, which gives the empty entry between C and D. A
  // final break adds no entry, yet a reply of just one break is one empty line. A zero byte or
  // character 26 ends the whole reply, and a line is cut to 255 characters. The byte F6 is not
  // valid UTF-8 in that place, so the text is read as Windows-1252 instead.
  const Case cases[] = {
      {"three groups", "A\r\nB\r\nC", {"A", "B", "C"}},
      {"final line break", "A\r\nB\r\nC\r\n", {"A", "B", "C"}},
      {"empty", "", {}},
      {"zero only", QByteArray("\0", 1), {}},
      {"lone CR and lone LF", "A\rB\nC\n\rD", {"A", "B", "C", "", "D"}},
      {"empty lines between", "A\r\n\r\n\r\nB", {"A", "", "", "B"}},
      {"one line break", "\r\n", {""}},
      {"ends at a zero byte", QByteArray("A\r\nB\0C\r\nD", 10), {"A", "B"}},
      {"ends at character 26", "A\r\nB\x1A\r\nC", {"A", "B"}},
      {"long line", long300.toUtf8() + "\r\nB", {long300.left(255), "B"}},
      {"UTF-8", "Zubeh\xC3\xB6r", {"Zubeh\u00F6r"}},
      {"Windows-1252", "Zubeh\xF6r", {"Zubeh\u00F6r"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitGroupReply(c.reply), c.want) << c.name;
}

TEST(ProgManCommands, TextsAreBuiltWhole) {
  EXPECT_EQ(GroupCommand("Tocsin"), "[CreateGroup(Tocsin)]");
  // 13 characters up to the bracket, 6 for the name and 2 to close. The terminating zero is not
  // part of this text; it is added on sending.
  EXPECT_EQ(GroupCommand("Tocsin").size(), 21);
  // Directory and file are joined without a separator, so the directory must already end in a
  // slash.
  EXPECT_EQ(ItemCommand("/home/ann/.local/share/tocsin/", "Tocsin.exe", "Tocsin"),
            "[AddItem(/home/ann/.local/share/tocsin/Tocsin.exe,Tocsin)]");
  // Not cut at 255 characters: the closing ")]" stays.
  const QString group(250, 'g');
  EXPECT_EQ(GroupCommand(group), "[CreateGroup(" + group + ")]");
  // With both slashes the directory has 240 characters, which makes the command 9 + 240 + 10 + 1 +
  // 6 + 2 = 268 long, past the 255 mark.
  const QString dir = "/" + QString(238, 'd') + "/";
  EXPECT_EQ(ItemCommand(dir, "Tocsin.exe", "Tocsin"), "[AddItem(" + dir + "Tocsin.exe,Tocsin)]");
}

TEST_F(ProgManConv, ListProgramGroupsReadsTheReplyAndCloses) {
  auto server = fake();
  EXPECT_EQ(ListProgramGroups(), QStringList({"A", "B", "C"}));
  EXPECT_EQ(server->topic, "PROGMAN");
  EXPECT_EQ(server->open, 0);

  server->groupsReply = QByteArray("");
  EXPECT_EQ(ListProgramGroups(), QStringList());
  // No data and an empty reply are different answers from the server, but the caller gets an empty
  // list for both.
  server->groupsReply = std::nullopt;  // the server has no data
  EXPECT_EQ(ListProgramGroups(), QStringList());

  dde::SetRequestTimeout(100);
  server->answers = false;  // no reply in time
  EXPECT_EQ(ListProgramGroups(), QStringList());
  // The conversation must be closed after a timeout too, not just after a good reply.
  EXPECT_EQ(server->open, 0);

  dde::ClearRegistry();  // no program manager at all
  EXPECT_EQ(ListProgramGroups(), QStringList());
}

TEST_F(ProgManConv, NoProgramManagerLeavesTheRegistrationUnusable) {
  TProgManRegistration reg;  // the opening at load fails
  EXPECT_FALSE(reg.DDEClient().IsOpen());
  EXPECT_EQ(reg.DDEClient().DdeService(), "");
  auto server = fake();  // one that appears later is never reached
  // Opening does not connect again: the conversation was tried once, in the constructor, before
  // this server existed. Closing and reopening below does not change that.
  reg.OpenRegistration();
  EXPECT_FALSE(reg.SendProgManCommand(GroupCommand("Tocsin")));
  EXPECT_FALSE(reg.SendProgManCommand(ItemCommand("/opt/", "Tocsin.exe", "Tocsin")));
  reg.CloseRegistration();
  reg.OpenRegistration();
  EXPECT_FALSE(reg.SendProgManCommand(GroupCommand("Tocsin")));
  EXPECT_TRUE(server->executed.empty());
}

TEST_F(ProgManConv, CommandsAreCarriedOutWholeBeforeTheyAreAnswered) {
  auto server = fake();
  TProgManRegistration reg;  // opened at load on the topic the server offers
  EXPECT_TRUE(reg.DDEClient().IsOpen());
  EXPECT_EQ(server->topic, "PROGMAN");
  const QString group(250, 'g');
  const QString dir = "/" + QString(238, 'd') + "/";
  reg.OpenRegistration();
  EXPECT_TRUE(reg.SendProgManCommand(GroupCommand(group)));
  // Checked between the two sends, so a command that was merely queued would be noticed here.
  EXPECT_EQ(server->executed.size(), size_t(1));  // carried out before it was answered
  EXPECT_TRUE(reg.SendProgManCommand(ItemCommand(dir, "Tocsin.exe", "Tocsin")));
  reg.CloseRegistration();
  ASSERT_EQ(server->executed.size(), size_t(2));
  EXPECT_EQ(server->executed[0], (GroupCommand(group).toUtf8() + '\0'));
  EXPECT_EQ(server->executed[1], (ItemCommand(dir, "Tocsin.exe", "Tocsin").toUtf8() + '\0'));
  // In order: the opening "[AddItem(", the directory, the file name, the comma, the title, the
  // closing ")]" and the terminating zero, 269 bytes in all.
  EXPECT_EQ(server->executed[1].size(), 9 + 240 + 10 + 1 + 6 + 2 + 1);
  TOCSIN_WAIT_EQ(server->open, 0);
}

TEST_F(ProgManConv, ARefusedItemCommandFailsAloneAndTheConversationStaysOpen) {
  auto server = fake();
  // The second command to arrive is refused, which is the first AddItem; the commands after it are
  // accepted again.
  server->refuseAt = 2;
  TProgManRegistration reg;
  reg.OpenRegistration();
  EXPECT_TRUE(reg.SendProgManCommand(GroupCommand("Tocsin")));
  EXPECT_FALSE(reg.SendProgManCommand(ItemCommand("/opt/", "Tocsin.exe", "Tocsin")));
  EXPECT_TRUE(reg.DDEClient().IsOpen());
  // A second run over the same conversation.
  reg.OpenRegistration();
  EXPECT_TRUE(reg.SendProgManCommand(GroupCommand("Tocsin")));
  EXPECT_TRUE(reg.SendProgManCommand(ItemCommand("/opt/", "Tocsin.exe", "Tocsin")));
  reg.CloseRegistration();
  // Four commands were sent, and the refused one is not recorded.
  EXPECT_EQ(server->executed.size(), size_t(3));
}

TEST_F(ProgManConv, StartsTheProgramGroupServerAndRegistersTheItem) {
  support::TempHome home;
  RegisterProgManServer();                        // as setup does before it creates its forms
  EXPECT_EQ(ListProgramGroups(), QStringList());  // started by this first opening; no groups yet

  const QString group(250, 'g');
  // The padding brings the directory to 240 characters whatever the length of the home path: a
  // home of 20 gets 218 letters plus two slashes.
  const QString dir = home.path() + "/" + QString(240 - home.path().size() - 2, 'd') + "/";
  ASSERT_EQ(dir.size(), 240);
  ASSERT_TRUE(QDir().mkpath(dir));
  TProgManRegistration reg;
  reg.OpenRegistration();
  ASSERT_TRUE(reg.SendProgManCommand(GroupCommand(group)));
  ASSERT_TRUE(reg.SendProgManCommand(ItemCommand(dir, "Tocsin.exe", "Tocsin")));
  reg.CloseRegistration();

  const QString entry = desktopmenu::ItemFile(group, "Tocsin");
  ASSERT_TRUE(QFile::exists(entry));
  QFile f(entry);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The search includes the line breaks on both sides, so a path cut short or a missing closing
  // quote would not match.
  EXPECT_TRUE(f.readAll().contains("\nExec=\"" + (dir + "Tocsin.exe").toUtf8() + "\"\n"));
  EXPECT_EQ(ListProgramGroups(), QStringList{group});
}

TEST_F(ProgManConv, AGroupNameTheServerCannotUseIsRefusedNotReportedAsDone) {
  support::TempHome home;
  RegisterProgManServer();
  TProgManRegistration reg;
  reg.OpenRegistration();
  // An empty name or one with a line break would make no menu entry: the install must hear of it, and why.
  struct Case {
    QString command;
    const char* cause;  // empty: carried out
  };
  // The order matters. The item in the third case fails because no group has been accepted yet;
  // the good group after it lets the later items reach their own checks. The same conversation
  // serves all the cases, so a refusal must not end it.
  const Case cases[] = {
      {GroupCommand(""), "The group name is empty"},
      {GroupCommand("two\nlines"), "The group name holds a control character"},
      {ItemCommand(home.path() + "/", "Tocsin.exe", "T"), "No group was created or opened before the item"},
      {GroupCommand("Tocsin"), ""},
      {ItemCommand(home.path() + "/", "Tocsin.exe", ""), "The item's title is empty"},
      {ItemCommand(home.path() + "/a\tb/", "Tocsin.exe", "T"),
       "The item's command line holds a control character"},
      {"[CreateGroup(cut", "The command is not one the program manager knows"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reg.SendProgManCommand(c.command), !*c.cause) << c.command.toStdString();
    EXPECT_EQ(reg.LastCommandResult().message, c.cause) << c.command.toStdString();
    EXPECT_EQ(reg.LastCommandResult().error, *c.cause ? EINVAL : 0) << c.command.toStdString();
  }
  reg.CloseRegistration();
  EXPECT_FALSE(reg.SendProgManCommand(GroupCommand("Tocsin")));
  // A closed registration gives a different error from a refused command, so the two causes can be
  // told apart.
  EXPECT_EQ(reg.LastCommandResult().error, ENOTCONN);
  // The refused names left no group behind.
  EXPECT_EQ(ListProgramGroups(), QStringList{"Tocsin"});
}

}  // namespace
