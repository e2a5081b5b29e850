#pragma once
// The reachability probe: one TCP connection attempt to a server's echo port, waited for in a nested event
// loop that takes no user input while windows keep painting and timers keep ticking.
//
// Reachable means the server's host answered: the connection was made, refused or reset. Not reachable:
// the host or network said it cannot be reached (the attempt then ends at once), or nothing came back
// within the timeout (10 seconds from the start of the attempt), or the attempt could not start (no "echo"
// service, an address text that is not a dotted IPv4 address, 255.255.255.255 and 0.0.0.0 included, no
// socket), which also ends by the timeout. Mouse and key input that arrives during a check is discarded.
//
// The echo service's port and the TCP protocol number are looked up at the first attempt and kept once
// found; a lookup that fails is made again at the next attempt.
#include <netinet/in.h>

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

class QEventLoop;
class QSocketNotifier;

// Why an attempt ended as it did; the verdict follows from it (Connected, Refused and Reset answer).
enum class ProbeCause {
  None,          // no attempt has ended yet
  Connected,     // the connection was made
  Refused,       // the host refused it
  Reset,         // the host reset it
  Unreachable,   // the host or network was reported unreachable during the attempt
  FailedAtOnce,  // connect failed at once; the attempt still ended by the timeout
  Timeout,       // nothing within the timeout
  NotAnAddress,  // the text is not an IPv4 host address
  Other,         // no echo service, no protocol entry, no socket
};

// The probe state of the current (or last) attempt: one for the program, written by ProbeAddress and the
// probe window only.
struct TProbeState {
  QString ProbeAddressText;  // at most 255 characters
  bool SocketOpen = false;   // a socket was made in this attempt and must be closed
  bool Connected = false;    // the server's host answered in this attempt
  int ProbeSocket = -1;      // the attempt's socket, -1 when none
  sockaddr_in ProbeSockAddr{};
  // Why the attempt ended as it did, with the errno of an Unreachable, FailedAtOnce or Other cause and the
  // address text of NotAnAddress, or what Other could not find.
  ProbeCause LastProbeCause = ProbeCause::None;
  int CauseError = 0;
  QString CauseDetail;
};
const TProbeState& ProbeState();

// The text for the user of the last attempt's cause: "Answers (connected)", "No route to host",
// "No answer within 10 seconds", "Not a host address: <text>", "Other failure: ...".
QString LastProbeCauseText();

// One attempt against address: 0 reachable, 1 not reachable. Blocks in a nested event loop for at most
// the timeout plus the lookups. Called during an attempt, it makes none and answers from that attempt.
qint16 ProbeAddress(const QString& address);

// The probe's stand-in for the invisible modal window: it owns the timeout timer and runs the attempts.
class TNoForm : public QObject {
  Q_OBJECT
 public:
  explicit TNoForm(QObject* parent = nullptr);
  ~TNoForm() override;

  // Runs one attempt against ProbeState().ProbeAddressText; returns when it has ended (1 notification, 2
  // timeout, anything else when the loop was ended from outside, for instance by the program quitting).
  int ShowModal();
  // True while an attempt runs.
  bool Visible() const { return running_; }

 private slots:
  void SocketNotify();
  void FTimerOnTimer();

 private:
  void FormActivate();
  void End(bool answered, int code = 1);
  void Fail(ProbeCause cause, int error = 0, const QString& detail = {});
  void CleanUp();

  QTimer FTimer;
  QDeadlineTimer deadline_;
  QEventLoop* loop_ = nullptr;
  QSocketNotifier* readNotifier_ = nullptr;
  QSocketNotifier* writeNotifier_ = nullptr;
  bool running_ = false;
  bool ended_ = false;
  int endCode_ = 0;
};

extern TNoForm* NoForm;  // set by TNoForm's constructor; ProbeAddress makes one when there is none

// For tests: the timeout (ms), the echo service lookup (port in network byte order, or nullopt) and the
// TCP protocol lookup (number, or nullopt). The program never calls this: it uses 10 seconds, the services
// and the protocols databases. Setting options forgets the lookups kept so far.
struct ProbeOptions {
  int timeoutMs = 10000;
  std::function<std::optional<quint16>()> echoPort;
  std::function<std::optional<int>()> tcpProtocol;
};
void SetProbeOptions(const ProbeOptions& o);
