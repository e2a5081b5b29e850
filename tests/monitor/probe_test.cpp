#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "Wsock.h"
#include "probe_support.h"
#include "support.h"

namespace {

using probetest::Listener;
using probetest::OpenDescriptors;
using probetest::RefusedPort;

class Probe : public ::testing::Test {
 protected:
  void TearDown() override { SetProbeOptions(ProbeOptions{}); }
  static void use(int timeoutMs, std::optional<quint16> port) {
    SetProbeOptions(ProbeOptions{timeoutMs, [port] { return port; }, {}});
  }
  // Runs one probe; returns its result and sets elapsedMs.
  qint16 timed(const QString& address) {
    QElapsedTimer t;
    t.start();
    const qint16 r = ProbeAddress(address);
    elapsedMs = t.elapsed();
    return r;
  }
  qint64 elapsedMs = 0;
};

// A verdict that the kernel gave: long before a timeout that is far away.
constexpr int kFarTimeoutMs = 30000;

TEST_F(Probe, RefusedLoopbackPortIsReachableAtOnce) {
  use(kFarTimeoutMs, RefusedPort());
  EXPECT_EQ(timed("127.0.0.1"), 0);
  EXPECT_LT(elapsedMs, kFarTimeoutMs / 3);
  EXPECT_TRUE(ProbeState().Connected);
  EXPECT_FALSE(ProbeState().SocketOpen);
  EXPECT_EQ(ProbeState().ProbeSocket, -1);
}

TEST_F(Probe, AcceptingListenerIsReachable) {
  Listener listener;
  ASSERT_TRUE(listener.ok());
  use(kFarTimeoutMs, listener.port());
  EXPECT_EQ(timed("127.0.0.1"), 0);
  EXPECT_LT(elapsedMs, kFarTimeoutMs / 3);
  EXPECT_EQ(listener.drain(), 1);  // one connection, nothing sent, already closed by the probe
}

TEST_F(Probe, AttemptsThatCannotStartEndByTheTimeout) {
  // A live listener on every local address: none of these may reach it.
  Listener listener(htonl(INADDR_ANY));
  ASSERT_TRUE(listener.ok());
  struct Case {
    const char* address;
    bool echoService;
    const char* cause;
  };
  const Case cases[] = {
      // no "echo" service: even a live host is not reachable
      {"127.0.0.1", false, "Other failure: no echo service for TCP in the services database"},
      {"255.255.255.255", true, "Not a host address: 255.255.255.255"},  // rejected by inet_addr
      {"localhost", true, "Not a host address: localhost"},              // host names are not looked up
      {"", true, "Not a host address: "},
      // 0.0.0.0, which Linux would turn into this host
      {"000.000.000.000", true, "Not a host address: 000.000.000.000"},
      {"0.0.0.0", true, "Not a host address: 0.0.0.0"},
  };
  const int timeoutMs = 300;
  for (const auto& c : cases) {
    use(timeoutMs, c.echoService ? std::optional<quint16>(listener.port()) : std::nullopt);
    EXPECT_EQ(timed(c.address), 1) << c.address;
    EXPECT_GE(elapsedMs, timeoutMs) << c.address;
    EXPECT_FALSE(ProbeState().Connected) << c.address;
    EXPECT_FALSE(ProbeState().SocketOpen) << c.address;
    EXPECT_EQ(LastProbeCauseText().toStdString(), c.cause);
  }
  EXPECT_EQ(listener.drain(), 0);
}

TEST_F(Probe, LookupsAreKeptAfterTheirFirstSuccessAndMadeAgainAfterAFailure) {
  const std::optional<quint16> echo[] = {std::nullopt, RefusedPort()};
  const std::optional<int> tcp[] = {std::nullopt, IPPROTO_TCP};
  int echoCalls = 0, tcpCalls = 0;
  SetProbeOptions(ProbeOptions{200, [&] { return echo[std::min(echoCalls++, 1)]; },
                               [&] { return tcp[std::min(tcpCalls++, 1)]; }});
  EXPECT_EQ(ProbeAddress("127.0.0.1"), 1);  // no echo service
  EXPECT_EQ(ProbeAddress("127.0.0.1"), 1);  // the service now, but no protocol
  EXPECT_EQ(LastProbeCauseText(), "Other failure: no tcp entry in the protocols database");
  EXPECT_EQ(ProbeAddress("127.0.0.1"), 0);
  EXPECT_EQ(ProbeAddress("127.0.0.1"), 0);
  EXPECT_EQ(echoCalls, 2);
  EXPECT_EQ(tcpCalls, 2);
}

TEST_F(Probe, AddressWithANulIsRejected) {
  Listener listener;
  ASSERT_TRUE(listener.ok());
  use(200, listener.port());
  EXPECT_EQ(ProbeAddress(QString("127.0.0.1") + QChar(0) + "junk"), 1);
  EXPECT_EQ(listener.drain(), 0);
}

TEST_F(Probe, EachAttemptStartsClean) {
  const quint16 refused = RefusedPort();
  use(200, refused);
  EXPECT_EQ(ProbeAddress("127.0.0.1"), 0);
  EXPECT_EQ(LastProbeCauseText(), "Answers (connection refused)");
  EXPECT_EQ(ProbeAddress("255.255.255.255"), 1);  // Connected of the last attempt does not carry over
  EXPECT_EQ(ProbeAddress("127.0.0.1"), 0);
  use(200, std::nullopt);
  EXPECT_EQ(ProbeAddress("127.0.0.1"), 1);
}

// A listener whose accept queue is full drops new connection requests: the attempt waits for the timeout.
class FullListener : public Listener {
 public:
  FullListener() : Listener(htonl(INADDR_LOOPBACK), 0) {
    for (int& c : clients_) {
      c = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = port();
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
  }
  ~FullListener() {
    for (int c : clients_) close(c);
  }

 private:
  int clients_[2];
};

TEST_F(Probe, ThousandAttemptsLeaveTheDescriptorCountUnchanged) {
  Listener listener;
  FullListener full;
  ASSERT_TRUE(listener.ok() && full.ok());
  const quint16 refused = RefusedPort();
  use(1, std::nullopt);
  ProbeAddress("127.0.0.1");  // the first use makes the probe window and opens what it opens lazily
  const int before = OpenDescriptors();
  struct Kind {
    int timeoutMs;
    quint16 port;
    const char* address;
    int want;
  };
  const Kind kinds[] = {
      {kFarTimeoutMs, refused, "127.0.0.1", 0},
      {kFarTimeoutMs, listener.port(), "127.0.0.1", 0},
      {1, full.port(), "127.0.0.1", 1},            // pending: the notifiers are made, the timeout ends it
      {1, listener.port(), "000.000.000.000", 1},  // a socket and no connect
  };
  int wrong = 0;
  for (int i = 0; i < 1000; ++i) {
    const Kind& k = kinds[i % 4];
    use(k.timeoutMs, k.port);
    if (ProbeAddress(k.address) != k.want) ++wrong;
    listener.drain();
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(OpenDescriptors(), before);
}

// Counts what reaches it: input that must not, paints that must.
class Target : public QWidget {
 public:
  int presses = 0, keys = 0, menus = 0, paints = 0;

 protected:
  void mousePressEvent(QMouseEvent*) override { ++presses; }
  void keyPressEvent(QKeyEvent*) override { ++keys; }
  void contextMenuEvent(QContextMenuEvent*) override { ++menus; }
  void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST_F(Probe, InputDuringACheckIsDiscardedWhilePaintsAndTimersGoOn) {
  Target w;
  w.resize(100, 60);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const int paintsBefore = w.paints;
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    if (++ticks != 2) return;
    QTest::mouseClick(&w, Qt::RightButton, {}, QPoint(10, 10));
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::keyClick(&w, Qt::Key_A);
    QCoreApplication::postEvent(
        &w, new QContextMenuEvent(QContextMenuEvent::Mouse, QPoint(10, 10), w.mapToGlobal(QPoint(10, 10))));
    w.update();
  });
  ticker.start(20);
  use(400, std::nullopt);  // a check that runs to its timeout
  EXPECT_EQ(ProbeAddress("127.0.0.1"), 1);
  ticker.stop();
  EXPECT_GE(ticks, 5);
  EXPECT_GT(w.paints, paintsBefore);
  QCoreApplication::processEvents();
  EXPECT_EQ(w.presses, 0);
  EXPECT_EQ(w.keys, 0);
  EXPECT_EQ(w.menus, 0);
  // Outside a check the same input arrives.
  QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::keyClick(&w, Qt::Key_A);
  EXPECT_EQ(w.presses, 1);
  EXPECT_EQ(w.keys, 1);
}

TEST_F(Probe, CallDuringACheckMakesNoSecondAttempt) {
  Listener listener;
  ASSERT_TRUE(listener.ok());
  use(300, listener.port());
  int inner = -1, socketDuring = -2, socketAfterInner = -3;
  QTimer::singleShot(50, [&] {
    socketDuring = ProbeState().ProbeSocket;
    inner = ProbeAddress("127.0.0.1");
    socketAfterInner = ProbeState().ProbeSocket;
  });
  EXPECT_EQ(ProbeAddress("000.000.000.000"), 1);
  EXPECT_EQ(inner, 1);  // answered from the attempt under way, which had no answer yet
  EXPECT_GE(socketDuring, 0);
  EXPECT_EQ(socketAfterInner, socketDuring);
  EXPECT_EQ(listener.drain(), 0);
}

TEST_F(Probe, QuittingDuringACheckCleansUp) {
  use(1, std::nullopt);
  ProbeAddress("127.0.0.1");
  const int before = OpenDescriptors();
  use(kFarTimeoutMs, RefusedPort());
  int socketDuring = -1;
  QTimer::singleShot(50, [&] {
    socketDuring = ProbeState().ProbeSocket;
    QCoreApplication::exit(0);
  });
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(ProbeAddress("0.0.0.0"), 1);
  EXPECT_LT(t.elapsed(), kFarTimeoutMs / 3);
  EXPECT_GE(socketDuring, 0);
  EXPECT_FALSE(ProbeState().SocketOpen);
  EXPECT_EQ(OpenDescriptors(), before);
  // Let the application's quit run its course, so that event loops run again.
  QTimer::singleShot(0, [] { QCoreApplication::quit(); });
  QCoreApplication::exec();
  EXPECT_EQ(ProbeAddress("127.0.0.1"), 0);
}

TEST_F(Probe, RealTimeoutIsTenSecondsFromTheStart) {
  SetProbeOptions(ProbeOptions{});
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(ProbeAddress("255.255.255.255"), 1);
  EXPECT_GE(t.elapsed(), 10000);
}

}  // namespace
