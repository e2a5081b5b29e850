#include "Wsock.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>

#include "text.h"

TNoForm* NoForm = nullptr;

namespace {

TProbeState state;

ProbeOptions& options() {
  static ProbeOptions o;
  return o;
}

// The lookups' results once found (a port in network byte order; a protocol number).
std::optional<quint16> keptEchoPort;
std::optional<int> keptProtocol;

std::optional<quint16> servicesEchoPort() {
  const servent* s = getservbyname("echo", "tcp");
  if (!s) return std::nullopt;
  return quint16(s->s_port);  // already in network byte order
}

std::optional<int> protocolsTcp() {
  const protoent* p = getprotobyname("tcp");
  if (!p) return std::nullopt;
  return p->p_proto;
}

std::optional<quint16> echoPort() {
  if (!keptEchoPort) keptEchoPort = options().echoPort ? options().echoPort() : servicesEchoPort();
  return keptEchoPort;
}

std::optional<int> tcpProtocol() {
  if (!keptProtocol) keptProtocol = options().tcpProtocol ? options().tcpProtocol() : protocolsTcp();
  return keptProtocol;
}

QString systemText(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

// Throws away mouse, key and touch input. The nested loop only holds such input back, and a click held
// back would open the status window's menu once the check is over.
class InputDiscarder : public QObject {
 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::NonClientAreaMouseButtonPress:
      case QEvent::NonClientAreaMouseButtonRelease:
      case QEvent::NonClientAreaMouseButtonDblClick:
      case QEvent::NonClientAreaMouseMove:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::ContextMenu:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TouchCancel:
      case QEvent::TabletPress:
      case QEvent::TabletRelease:
      case QEvent::TabletMove:
        return true;
      default:
        return false;
    }
  }
};

}  // namespace

const TProbeState& ProbeState() {
  return state;
}

void SetProbeOptions(const ProbeOptions& o) {
  options() = o;
  keptEchoPort.reset();
  keptProtocol.reset();
}

QString LastProbeCauseText() {
  switch (state.LastProbeCause) {
    case ProbeCause::None:
      return {};
    case ProbeCause::Connected:
      return QStringLiteral("Answers (connected)");
    case ProbeCause::Refused:
      return QStringLiteral("Answers (connection refused)");
    case ProbeCause::Reset:
      return QStringLiteral("Answers (connection reset)");
    case ProbeCause::Unreachable:
    case ProbeCause::FailedAtOnce:
      return systemText(state.CauseError);
    case ProbeCause::Timeout:
      return QStringLiteral("No answer within 10 seconds");
    case ProbeCause::NotAnAddress:
      return QStringLiteral("Not a host address: ") + state.CauseDetail;
    case ProbeCause::Other:
      return QStringLiteral("Other failure: ") +
             (state.CauseError ? systemText(state.CauseError) : state.CauseDetail);
  }
  return {};
}

qint16 ProbeAddress(const QString& address) {
  qint16 result = 1;
  state.ProbeAddressText = text::Cut(address);
  if (!NoForm) new TNoForm(QCoreApplication::instance());
  if (!NoForm->Visible()) NoForm->ShowModal();
  if (state.Connected) result = 0;
  return result;
}

TNoForm::TNoForm(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("NoForm"));
  FTimer.setSingleShot(true);
  FTimer.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire up to 5% early
  connect(&FTimer, &QTimer::timeout, this, &TNoForm::FTimerOnTimer);
  NoForm = this;
}

TNoForm::~TNoForm() {
  if (NoForm == this) NoForm = nullptr;
}

int TNoForm::ShowModal() {
  ended_ = false;
  endCode_ = 0;
  running_ = true;
  FormActivate();
  int code = endCode_;
  if (!ended_) {
    // Input is thrown away only while the nested loop runs: without one, none can have been held back.
    InputDiscarder discarder;
    QCoreApplication* app = QCoreApplication::instance();
    if (app) app->installEventFilter(&discarder);
    QEventLoop loop;
    loop_ = &loop;
    FTimer.start(int(qMax<qint64>(0, deadline_.remainingTime())));
    code = loop.exec(QEventLoop::ExcludeUserInputEvents);
    loop_ = nullptr;
    CleanUp();
    // Input that came during the check is still queued: deliver it to the discarder before it goes.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    if (app) app->removeEventFilter(&discarder);
  } else {
    CleanUp();
  }
  running_ = false;
  return code;
}

void TNoForm::FormActivate() {
  state.Connected = false;
  state.SocketOpen = false;
  state.ProbeSocket = -1;
  state.LastProbeCause = ProbeCause::None;
  state.CauseError = 0;
  state.CauseDetail.clear();
  // The timeout counts from here, lookups included; the timer itself is only needed once the loop runs.
  deadline_ = QDeadlineTimer(options().timeoutMs, Qt::PreciseTimer);

  const std::optional<quint16> port = echoPort();
  if (!port)
    return Fail(ProbeCause::Other, 0, QStringLiteral("no echo service for TCP in the services database"));
  std::memset(&state.ProbeSockAddr, 0, sizeof state.ProbeSockAddr);
  state.ProbeSockAddr.sin_family = AF_INET;
  state.ProbeSockAddr.sin_port = *port;
  const QByteArray addressText = state.ProbeAddressText.toUtf8();
  if (addressText.contains('\0')) return Fail(ProbeCause::NotAnAddress, 0, state.ProbeAddressText);
  const in_addr_t address = inet_addr(addressText.constData());
  if (address == INADDR_NONE) return Fail(ProbeCause::NotAnAddress, 0, state.ProbeAddressText);
  state.ProbeSockAddr.sin_addr.s_addr = address;
  const std::optional<int> protocol = tcpProtocol();
  if (!protocol) return Fail(ProbeCause::Other, 0, QStringLiteral("no tcp entry in the protocols database"));
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, *protocol);
  if (fd < 0) return Fail(ProbeCause::Other, errno);
  state.ProbeSocket = fd;
  state.SocketOpen = true;
  // Linux would take 0.0.0.0 for this host: it counts as a connect that fails at once.
  if (address == INADDR_ANY) return Fail(ProbeCause::NotAnAddress, 0, state.ProbeAddressText);

  if (::connect(fd, reinterpret_cast<const sockaddr*>(&state.ProbeSockAddr), sizeof state.ProbeSockAddr) ==
      0) {
    state.LastProbeCause = ProbeCause::Connected;
    End(true);
    return;
  }
  if (errno == ECONNREFUSED) {  // refused at once: the host answered
    state.LastProbeCause = ProbeCause::Refused;
    End(true);
    return;
  }
  // Failed at once: no notification, the timeout ends it.
  if (errno != EINPROGRESS && errno != EINTR) return Fail(ProbeCause::FailedAtOnce, errno);
  SocketNotify();  // a host on this machine has usually answered already
  if (ended_) return;
  readNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  writeNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Write, this);
  connect(readNotifier_, &QSocketNotifier::activated, this, &TNoForm::SocketNotify);
  connect(writeNotifier_, &QSocketNotifier::activated, this, &TNoForm::SocketNotify);
}

// An attempt that cannot go on keeps its cause and waits for the timeout.
void TNoForm::Fail(ProbeCause cause, int error, const QString& detail) {
  state.LastProbeCause = cause;
  state.CauseError = error;
  state.CauseDetail = detail;
}

void TNoForm::SocketNotify() {
  if (ended_ || !state.SocketOpen) return;
  pollfd p{state.ProbeSocket, POLLIN | POLLOUT, 0};
  if (poll(&p, 1, 0) <= 0 || p.revents == 0) return;  // nothing to tell yet
  int error = 0;
  socklen_t length = sizeof error;
  if (getsockopt(state.ProbeSocket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
  bool answered;
  if (error == ECONNREFUSED || error == ECONNRESET) {
    answered = true;
    state.LastProbeCause = error == ECONNREFUSED ? ProbeCause::Refused : ProbeCause::Reset;
  } else if (error != 0) {
    answered = false;  // unreachable host or network, a timeout, a local filter: nobody answered
    state.LastProbeCause = ProbeCause::Unreachable;
    state.CauseError = error;
  } else {
    answered = (p.revents & POLLOUT) != 0;  // connected; data or a close may have come with it
    if (answered) {
      state.LastProbeCause = ProbeCause::Connected;
    } else {
      state.LastProbeCause = ProbeCause::Other;
      state.CauseDetail = QStringLiteral("the socket reported an error without its cause");
    }
  }
  End(answered);
}

void TNoForm::FTimerOnTimer() {
  if (ended_) return;
  if (state.LastProbeCause == ProbeCause::None) state.LastProbeCause = ProbeCause::Timeout;
  End(false, 2);
}

void TNoForm::End(bool answered, int code) {
  if (ended_) return;
  ended_ = true;
  endCode_ = code;
  FTimer.stop();
  state.Connected = answered;
  // Stop watching at once: some errors keep the socket signalling until it is closed.
  if (readNotifier_) readNotifier_->setEnabled(false);
  if (writeNotifier_) writeNotifier_->setEnabled(false);
  if (loop_ && loop_->isRunning()) loop_->exit(code);
}

void TNoForm::CleanUp() {
  FTimer.stop();
  // Notifiers go before the socket: its descriptor number may be reused at once.
  delete readNotifier_;
  delete writeNotifier_;
  readNotifier_ = writeNotifier_ = nullptr;
  if (state.SocketOpen) {
    ::close(state.ProbeSocket);
    state.SocketOpen = false;
    state.ProbeSocket = -1;
  }
}
