/*
 * Runs client conversations against a scripted server in the same process. A test registers a
 * TTestServer through serve(), links a TDdeClientConv to it by service and topic, and then reads
 * from the server's counters and lists what reached it. The server's fields steer its behaviour
 * and may be changed between calls, since each conversation works on the server that made it. The
 * fixture clears the registry and resets the request timeout around each test, as both outlive a
 * single test. Some tests rest on real time: a reply delayed by a timer is set against the
 * timeout.
 */
#include "dde.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include "support.h"

namespace {

// A server whose conversations record executes and answer requests in the way a test chooses.
struct TTestServer : TDdeServer, std::enable_shared_from_this<TTestServer> {
  // Now replies inside Request, None replies at once with no data, Later replies from a timer
  // after laterMs, and Never drops the reply function uncalled.
  enum class Answer { Now, None, Later, Never };
  QStringList topics{"PROGMAN"};
  Answer answer = Answer::Now;
  QByteArray replyText = "A\r\nB";
  int laterMs = 20;
  int refuseNth = 0;  // the n-th execute offered (1-based) is refused; 0 refuses none
  int offered = 0;
  int connects = 0;
  QString connectedTopic;
  std::vector<QByteArray> executed;
  std::vector<QByteArray> sentLater;  // the replies of Answer::Later, in the order they were sent
  // The newest conversation, not owned here; the conversation's destructor clears it, so it does
  // not dangle.
  TDdeServerConv* last = nullptr;

  // A conversation may outlive the test's handle on the server: it keeps the server alive.
  struct Conv : TDdeServerConv {
    std::shared_ptr<TTestServer> keep;
    TTestServer& s;
    // keep must stay declared before s: members are initialised in that order, and s is bound to
    // what keep already holds.
    explicit Conv(std::shared_ptr<TTestServer> server) : keep(std::move(server)), s(*keep) {}
    ~Conv() override {
      // An older conversation that goes away must not clear the pointer to a newer one.
      if (s.last == this) s.last = nullptr;
    }
    void Request(const QString&, Reply reply) override {
      switch (s.answer) {
        case Answer::Now:
          reply(s.replyText);
          break;
        case Answer::None:
          reply(std::nullopt);
          break;
        case Answer::Later:
          // The timer may fire after the conversation is gone or replyText has changed, so the
          // callback holds its own copies of the reply function, the text and the server handle.
          QTimer::singleShot(s.laterMs, [reply, text = s.replyText, keep = keep] {
            keep->sentLater.push_back(text);
            reply(text);
          });
          break;
        case Answer::Never:
          break;
      }
    }
    bool Execute(const QByteArray& data) override {
      // Refused executes are counted too: with refuseNth 2 the second is refused and the third
      // goes through.
      if (++s.offered == s.refuseNth) return false;
      s.executed.push_back(data);
      return true;
    }
    void End() { EndConversation(); }
  };

  QStringList Topics() const override { return topics; }
  std::unique_ptr<TDdeServerConv> Connect(const QString& topic) override {
    ++connects;
    connectedTopic = topic;
    // shared_from_this works only while a shared_ptr owns the server, as the one made in serve()
    // does.
    auto c = std::make_unique<Conv>(shared_from_this());
    last = c.get();
    return c;
  }
};

class Dde : public ::testing::Test {
 protected:
  void SetUp() override {
    dde::ClearRegistry();
    dde::SetRequestTimeout(1000);
  }
  void TearDown() override {
    dde::ClearRegistry();
    dde::SetRequestTimeout(1000);
  }
  std::shared_ptr<TTestServer> serve(const QString& service = "PROGMAN") {
    auto s = std::make_shared<TTestServer>();
    dde::RegisterServer(service, s);
    return s;
  }
};

TEST_F(Dde, OpensByServiceAndTopicWithoutRegardToCase) {
  auto server = serve("PROGMAN");
  server->topics = {"PROGMAN", "Other"};
  struct Case {
    QString service, topic;
    bool opens;
    QString topicGot;
  };
  const Case cases[] = {
      {"PROGMAN", "PROGMAN", true, "PROGMAN"},
      {"ProgMan", "progman", true, "PROGMAN"},
      {"progman", "OTHER", true, "Other"},
      {"ProgMan", "", true, "PROGMAN"},  // the empty topic takes the first one offered
      {"ProgMan", "Nothing", false, ""},
      {"Shell", "PROGMAN", false, ""},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so that an empty topic afterwards shows that Connect was not called.
    server->connectedTopic.clear();
    TDdeClientConv conv;
    conv.SetConnectMode(TDataMode::ddeManual);
    conv.SetLink(c.service, c.topic);
    EXPECT_EQ(conv.OpenLink(), c.opens) << c.service.toStdString() << " " << c.topic.toStdString();
    EXPECT_EQ(conv.IsOpen(), c.opens);
    EXPECT_EQ(server->connectedTopic, c.topicGot);
  }
}

TEST_F(Dde, ManualModeConnectsOnlyWhenOpened) {
  auto server = serve();
  TDdeClientConv conv;
  conv.SetConnectMode(TDataMode::ddeManual);
  EXPECT_TRUE(conv.SetLink("PROGMAN", "PROGMAN"));
  EXPECT_EQ(server->connects, 0);
  EXPECT_FALSE(conv.IsOpen());
  EXPECT_EQ(conv.DdeService(), "PROGMAN");
  EXPECT_EQ(conv.DdeTopic(), "PROGMAN");
  EXPECT_TRUE(conv.OpenLink());
  EXPECT_TRUE(conv.OpenLink());  // already open: no second conversation
  EXPECT_EQ(server->connects, 1);
  conv.CloseLink();
  EXPECT_FALSE(conv.IsOpen());
}

TEST_F(Dde, FailedAutomaticOpeningClearsTheLinkForGood) {
  TDdeClientConv conv;  // automatic is the default
  EXPECT_FALSE(conv.SetLink("ProgMan", ""));
  EXPECT_EQ(conv.DdeService(), "");
  EXPECT_EQ(conv.DdeTopic(), "");
  auto server = serve();  // a server that comes later does not help
  EXPECT_FALSE(conv.OpenLink());
  EXPECT_EQ(server->connects, 0);
  // The failed opening emptied the service and topic, so there is nothing left to connect to or to
  // send to.
  EXPECT_FALSE(conv.ExecuteMacro("[CreateGroup(Tocsin)]"));

  TDdeClientConv good;
  EXPECT_TRUE(good.SetLink("ProgMan", ""));  // automatic: setting the link opens it
  EXPECT_TRUE(good.IsOpen());
  EXPECT_EQ(good.DdeService(), "ProgMan");
}

TEST_F(Dde, RequestAnswersNowLaterNoneOrNotInTime) {
  auto server = serve();
  dde::SetRequestTimeout(200);
  struct Case {
    const char* name;
    TTestServer::Answer answer;
    int laterMs;
    std::optional<QByteArray> want;
  };
  // Against the timeout of 200 ms, a reply after 30 ms is in time and one after 600 ms is not.
  const Case cases[] = {
      {"now", TTestServer::Answer::Now, 0, QByteArray("A\r\nB")},
      {"later", TTestServer::Answer::Later, 30, QByteArray("A\r\nB")},
      {"none", TTestServer::Answer::None, 0, std::nullopt},
      {"never", TTestServer::Answer::Never, 0, std::nullopt},
      {"too late", TTestServer::Answer::Later, 600, std::nullopt},
  };
  for (const Case& c : cases) {
    server->answer = c.answer;
    server->laterMs = c.laterMs;
    TDdeClientConv conv;
    conv.SetConnectMode(TDataMode::ddeManual);
    conv.SetLink("PROGMAN", "PROGMAN");
    ASSERT_TRUE(conv.OpenLink());
    EXPECT_EQ(conv.RequestData("Groups"), c.want) << c.name;
  }
}

// A reply that comes after its request gave up arrives while the next request on the same conversation
// waits, and is not taken for that one's.
TEST_F(Dde, AReplyAfterItsRequestGaveUpIsNotTakenForTheNext) {
  auto server = serve();
  TDdeClientConv conv;
  conv.SetConnectMode(TDataMode::ddeManual);
  conv.SetLink("PROGMAN", "PROGMAN");
  ASSERT_TRUE(conv.OpenLink());
  server->answer = TTestServer::Answer::Later;
  server->replyText = "stale";
  server->laterMs = 600;
  dde::SetRequestTimeout(200);
  EXPECT_EQ(conv.RequestData("Groups"), std::nullopt);
  // Asked at about 200 ms, answered at about 700: the stale reply comes at 600, in the middle of the wait.
  server->replyText = "fresh";
  server->laterMs = 500;
  dde::SetRequestTimeout(3000);
  EXPECT_EQ(conv.RequestData("Groups"), QByteArray("fresh"));
  // Shows that the stale reply really went out before the fresh one; without this the test could
  // pass although the two never crossed.
  EXPECT_EQ(server->sentLater, (std::vector<QByteArray>{"stale", "fresh"}));
  EXPECT_TRUE(conv.IsOpen());
  server->answer = TTestServer::Answer::Now;
  server->replyText = "now";
  // An immediate answer must still match its request after the earlier mix of late replies.
  EXPECT_EQ(conv.RequestData("Groups"), QByteArray("now"));
}

TEST_F(Dde, ExecutesAreCarriedOutInOrderBeforeTheyAreAnswered) {
  auto server = serve();
  TDdeClientConv conv;
  conv.SetConnectMode(TDataMode::ddeManual);
  conv.SetLink("PROGMAN", "PROGMAN");
  ASSERT_TRUE(conv.OpenLink());
  EXPECT_TRUE(conv.ExecuteMacro("[CreateGroup(Tocsin)]"));
  // Read as soon as ExecuteMacro returns: the command has been carried out by then, not just
  // queued.
  EXPECT_EQ(server->executed.size(), size_t(1));
  EXPECT_TRUE(conv.ExecuteMacro("second"));
  conv.CloseLink();
  ASSERT_EQ(server->executed.size(), size_t(2));
  // 21 characters and the zero. The length is given because a QByteArray made from a plain C
  // string would end before the zero.
  EXPECT_EQ(server->executed[0], QByteArray("[CreateGroup(Tocsin)]\0", 22));  // with its terminating zero
  EXPECT_EQ(server->executed[1], QByteArray("second\0", 7));

  // A conversation destroyed straight after its execute loses nothing.
  {
    TDdeClientConv brief;
    brief.SetConnectMode(TDataMode::ddeManual);
    brief.SetLink("PROGMAN", "PROGMAN");
    ASSERT_TRUE(brief.OpenLink());
    EXPECT_TRUE(brief.ExecuteMacro("third"));
  }
  ASSERT_EQ(server->executed.size(), size_t(3));
  EXPECT_EQ(server->executed[2], QByteArray("third\0", 6));
}

TEST_F(Dde, ExecuteIsNotStartedWhenClosedEndedOrRefused) {
  auto server = serve();
  // "not open" never reaches the server and is not counted, so the second execute offered is
  // "two".
  server->refuseNth = 2;
  TDdeClientConv conv;
  conv.SetConnectMode(TDataMode::ddeManual);
  conv.SetLink("PROGMAN", "PROGMAN");
  EXPECT_FALSE(conv.ExecuteMacro("not open"));
  ASSERT_TRUE(conv.OpenLink());
  EXPECT_TRUE(conv.ExecuteMacro("one"));
  EXPECT_FALSE(conv.ExecuteMacro("two"));  // refused by the server
  EXPECT_TRUE(conv.ExecuteMacro("three"));
  ASSERT_EQ(server->executed.size(), size_t(2));
  EXPECT_EQ(server->executed[1], QByteArray("three\0", 6));

  // Connect makes nothing but Conv objects, so the cast holds; last is set because the
  // conversation is still open.
  static_cast<TTestServer::Conv*>(server->last)->End();
  EXPECT_FALSE(conv.IsOpen());
  EXPECT_FALSE(conv.ExecuteMacro("after end"));
  EXPECT_EQ(conv.RequestData("Groups"), std::nullopt);

  // An ended conversation keeps its service and topic, so it can be opened again without SetLink.
  ASSERT_TRUE(conv.OpenLink());  // a new conversation
  EXPECT_TRUE(conv.ExecuteMacro("carried out"));
  dde::Unregister("PROGMAN");  // the server goes away
  EXPECT_FALSE(conv.IsOpen());
  EXPECT_FALSE(conv.ExecuteMacro("gone"));
  // "one", "three" and "carried out"; the test's own handle keeps the server readable after it was
  // unregistered.
  EXPECT_EQ(server->executed.size(), size_t(3));
}

TEST_F(Dde, StarterRunsOnceWhenNoServerAnswers) {
  struct Case {
    const char* name;
    QString service, topic;
    bool registers, reports;
    bool opens;
    QString commandLine;
  };
  // The command line is the service, a blank and the topic, so an empty topic leaves "ProgMan "
  // with its blank. A starter that reports success but registers no server still means a failed
  // opening.
  const Case cases[] = {
      {"starts", "PROGMAN", "PROGMAN", true, true, true, "PROGMAN PROGMAN"},
      {"empty topic", "ProgMan", "", true, true, true, "ProgMan "},
      {"start fails", "PROGMAN", "PROGMAN", false, false, false, "PROGMAN PROGMAN"},
      {"started nothing", "PROGMAN", "PROGMAN", false, true, false, "PROGMAN PROGMAN"},
  };
  for (const Case& c : cases) {
    // The server that an earlier case registered would answer at once, and the starter would not
    // be called.
    dde::ClearRegistry();
    QStringList calls;
    std::shared_ptr<TTestServer> server;
    dde::RegisterStarter("progman", [&](const QString& commandLine) {
      calls << commandLine;
      if (c.registers) server = serve();
      return c.reports;
    });
    TDdeClientConv conv;
    conv.SetConnectMode(TDataMode::ddeManual);
    conv.SetLink(c.service, c.topic);
    EXPECT_EQ(conv.OpenLink(), c.opens) << c.name;
    EXPECT_EQ(calls, QStringList{c.commandLine}) << c.name;
    if (c.opens) {
      conv.CloseLink();
      EXPECT_TRUE(conv.OpenLink());  // running now: the starter is not called again
      EXPECT_EQ(calls.size(), 1) << c.name;
    }
  }
}

}  // namespace
