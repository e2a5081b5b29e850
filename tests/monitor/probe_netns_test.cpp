// The probe against a peer in another network namespace, with nftables rules on the probing side.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <QRegularExpression>
#include <atomic>

#include "support.h"

namespace {

struct Outcome {
  int exitCode = -1;
  QByteArray output;
};

// Runs one command to its end. Standard error is merged into the output, so a failed ip or nft
// call can show its own message, and closing the input lets a reader such as nft with "-f -" see
// its end. A command that does not start or that crashes gives -1.
Outcome run(const QStringList& command, const QByteArray& input = {}) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("LC_ALL", "C");  // the system's texts of the causes, in English
  p.setProcessEnvironment(env);
  p.start(command.first(), command.mid(1));
  if (!p.waitForStarted(10000)) return {};
  p.write(input);
  p.closeWriteChannel();
  p.waitForFinished(120000);
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAll()};
}

struct Case {
  const char* name;
  const char* rule;     // on the probing side's output hook; empty: none
  const char* address;  // the peer is 10.77.0.2
  bool listener;        // something listens on the peer's echo port
  int timeoutMs;
  int want;     // 0 reachable, 1 not reachable
  bool atOnce;  // the verdict comes well before the timeout (otherwise: by the timeout)
  const char* cause;
};

// The 30000 ms cases expect a verdict from the network; the 1500 ms ones run to their timeout.
// Each name becomes part of a test name, so it must be unique and made of letters and digits.
const Case kCases[] = {
    {"RefusedByThePeer", "", "10.77.0.2", false, 30000, 0, true, "Answers (connection refused)"},
    {"AcceptedByThePeer", "", "10.77.0.2", true, 30000, 0, true, "Answers (connected)"},
    {"ResetByTheFilter", "tcp dport 7 reject with tcp reset", "10.77.0.2", false, 30000, 0, true,
     "Answers (connection refused)"},
    {"DroppedByTheFilter", "tcp dport 7 drop", "10.77.0.2", true, 1500, 1, false,
     "No answer within 10 seconds"},
    // Only the echo port is filtered: the probe must use port 7.
    {"OtherPortDropped", "tcp dport 8 drop", "10.77.0.2", false, 30000, 0, true,
     "Answers (connection refused)"},
    {"HostUnreachableFromTheFilter", "tcp dport 7 reject with icmp type host-unreachable", "10.77.0.2", true,
     30000, 1, true, "No route to host"},
    {"NetUnreachableFromTheFilter", "tcp dport 7 reject with icmp type net-unreachable", "10.77.0.2", true,
     30000, 1, true, "Network is unreachable"},
    // No host has this address: ARP fails after about 3 s and the host is unreachable.
    {"DownHostOnTheLocalNetwork", "", "10.77.0.99", false, 30000, 1, true, "No route to host"},
    // No route: connect fails at once, which posts no notification; its cause is kept.
    {"NoRoute", "", "10.78.0.1", false, 1500, 1, false, "Network is unreachable"},
    {"NotAnAddress", "", "server.example", false, 1500, 1, false, "Not a host address: server.example"},
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class ProbeNetns : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    TOCSIN_REQUIRE(geteuid() == 0, "root, for network namespaces");
    ip_ = support::FindProgram("ip");
    nft_ = support::FindProgram("nft");
    TOCSIN_REQUIRE(!ip_.isEmpty(), "ip (iproute2)");
    TOCSIN_REQUIRE(!nft_.isEmpty(), "nft (nftables)");
    // The process id separates test processes running side by side, the counter the cases within
    // one: process 4321 starts with tocsin4321-0p and tocsin4321-0q.
    static std::atomic<int> counter{0};
    const QString stem = QString("tocsin%1-%2").arg(getpid()).arg(counter++);
    probing_ = stem + "p";
    peer_ = stem + "q";
    ASSERT_EQ(ip({"netns", "add", probing_}), 0);
    // Noted only once the namespace exists, so TearDown() deletes just what was made even when a
    // later step fails.
    made_ << probing_;
    ASSERT_EQ(ip({"netns", "add", peer_}), 0);
    made_ << peer_;
    // The link comes first because the addresses go on its ends; v1 is created directly in the
    // peer's namespace. A veth pair carries traffic only when both ends are up.
    for (const QStringList& args : {
             QStringList{"-n", probing_, "link", "add", "v0", "type", "veth", "peer", "name", "v1", "netns",
                         peer_},
             QStringList{"-n", probing_, "addr", "add", "10.77.0.1/24", "dev", "v0"},
             QStringList{"-n", peer_, "addr", "add", "10.77.0.2/24", "dev", "v1"},
             QStringList{"-n", probing_, "link", "set", "lo", "up"},
             QStringList{"-n", peer_, "link", "set", "lo", "up"},
             QStringList{"-n", probing_, "link", "set", "v0", "up"},
             QStringList{"-n", peer_, "link", "set", "v1", "up"},
         })
      ASSERT_EQ(ip(args), 0) << args.join(' ').toStdString();
  }
  // Runs after a failed SetUp() too. Closing the listener's standard input ends its read loop;
  // kill() is for one still running after 5 s.
  void TearDown() override {
    if (listener_) {
      listener_->closeWriteChannel();
      if (!listener_->waitForFinished(5000)) listener_->kill();
      listener_->waitForFinished(5000);
    }
    for (const QString& ns : made_) ip({"netns", "del", ns});
  }
  // Records a failure without leaving the caller, so TearDown() goes on to the second namespace
  // when the first cannot be deleted; SetUp() stops by asserting on the returned code.
  int ip(const QStringList& args) {
    const Outcome o = run(QStringList{ip_} + args);
    if (o.exitCode != 0)
      ADD_FAILURE() << "ip " << args.join(' ').toStdString() << ": " << o.output.toStdString();
    return o.exitCode;
  }
  QString ip_, nft_, probing_, peer_;
  QStringList made_;
  std::unique_ptr<QProcess> listener_;
};

TEST_P(ProbeNetns, Verdict) {
  const Case& c = GetParam();
  if (*c.rule) {
    const QByteArray table = QByteArray("table inet tocsin {\n  chain output {\n") +
                             "    type filter hook output priority 0; policy accept;\n    " + c.rule +
                             "\n  }\n}\n";
    const Outcome o = run({ip_, "netns", "exec", probing_, nft_, "-f", "-"}, table);
    ASSERT_EQ(o.exitCode, 0) << o.output.toStdString();
  }
  if (c.listener) {
    listener_ = std::make_unique<QProcess>();
    listener_->start(ip_, {"netns", "exec", peer_, PROBE_HELPER, "listen", "7"});
    // The helper prints its line after listen() has succeeded, so the probe cannot arrive before
    // the port is open.
    ASSERT_TRUE(listener_->waitForReadyRead(10000));
    ASSERT_EQ(listener_->readLine().trimmed(), "ready");
  }
  const Outcome o =
      run({ip_, "netns", "exec", probing_, PROBE_HELPER, "probe", c.address, QString::number(c.timeoutMs)});
  ASSERT_EQ(o.exitCode, 0) << o.output.toStdString();
  // A line such as "0 12 Answers (connected)" yields 0, 12 and the text. Multiline matching finds
  // it even among other lines in the merged output.
  const auto m =
      QRegularExpression("^(\\d+) (\\d+) (.*)$", QRegularExpression::MultilineOption).match(o.output);
  ASSERT_TRUE(m.hasMatch()) << o.output.toStdString();
  const int result = m.captured(1).toInt();
  const int elapsedMs = m.captured(2).toInt();
  EXPECT_EQ(result, c.want) << "after " << elapsedMs << " ms";
  EXPECT_EQ(m.captured(3).toStdString(), c.cause);
  // For 30000 ms the limit is 10000 ms, which leaves room for the 3 s or so of a failing ARP
  // lookup.
  if (c.atOnce)
    EXPECT_LT(elapsedMs, c.timeoutMs / 3) << "the kernel's answer should have ended the attempt";
  else
    EXPECT_GE(elapsedMs, c.timeoutMs) << "only the timeout should have ended the attempt";
}

INSTANTIATE_TEST_SUITE_P(Netns, ProbeNetns, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
