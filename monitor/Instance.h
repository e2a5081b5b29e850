#pragma once
// One monitor per settings file, and the monitors of one corner stacked.
//
// Each monitor holds, for its settings file's resolved path, a lock (flock on <dir>/<key>.lock) and a local
// socket (<dir>/<key>.sock), where <dir> is $XDG_RUNTIME_DIR/tocsin, else $XDG_STATE_HOME/tocsin (made with
// mode 0700), and <key> is the first 16 hex digits of the SHA-256 of the resolved path. The kernel releases
// the lock when the process ends, however it ends.
//
// A second start for the same file finds the lock held, connects to the socket, sends
//   activate <DESKTOP_STARTUP_ID or -> <XDG_ACTIVATION_TOKEN or -> \n
// and ends. A monitor that starts connects to every other monitor's socket and sends
//   hello <order> <place> <corner> <width>\n
// and the other answers with its own hello; both keep the connection, send "state <place> <corner>
// <width>\n" when theirs changes, and see the other's end as the connection's close. So the monitors learn
// each other's places without polling: nothing is sent while nothing changes. <order> is the start time on
// the system's monotonic clock (nanoseconds) followed by "." and the process id; <place> names the display
// and the screen. Only connections from processes of the same user are taken.
#include <QHash>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace instance {

// The directory of the locks and sockets, or nullopt when neither base directory can be made.
std::optional<QString> Dir();
// The key of the settings file at path: its links resolved (for a file that does not exist yet, its
// directory's), the first 16 hex digits of the SHA-256 of the resolved path.
QString Key(const QString& iniPath);
// Whether a running monitor holds the lock of the settings file at path.
bool InUse(const QString& iniPath);

// One monitor of a stack: its start order, corner and width.
struct Member {
  QString order;  // compares as start time, then process id
  int corner = 4;
  int width = 0;
};
// Whether a started before b.
bool StartedBefore(const QString& a, const QString& b);
// Where the window of member me (an index into members, all of one place and corner) stands on a screen
// with geometry screen, every window height pixels high. The members stand in start order, the first at
// the corner, the next directly above it (corners 3 and 4) or below it (1 and 2). Where a column would
// leave the screen, the next column starts beside it, inward from the corner, as wide as the widest window
// of the column before; a window that would still leave the screen is held at its edge.
QPoint StackPosition(const QList<Member>& members, qsizetype me, const QRect& screen, int height);

}  // namespace instance

// The settings file that New Monitor starts a monitor on: tocsin-<n>.ini beside the default file, with the
// lowest n >= 2 for which no file of that name exists and no running monitor holds the lock.
QString NewMonitorIniPath();

class TInstance : public QObject {
  Q_OBJECT
 public:
  enum class Claim {
    Ours,         // this process holds the lock; the socket listens when it could be made
    Running,      // another monitor holds it
    Unavailable,  // no directory for the lock: the monitor runs on its own
  };

  explicit TInstance(const QString& iniPath, QObject* parent = nullptr);
  ~TInstance() override;

  Claim TakeLock();
  // Asks the running monitor to activate itself; false when it could not be reached.
  bool ActivateRunning(const QByteArray& startupId, const QByteArray& activationToken);

  // Starts listening and meets the monitors already running. place is empty where windows are not placed
  // by the program (Wayland): then no stack is kept.
  void Start(const QString& place, int corner, int width);
  // This monitor's place, corner or width changed.
  void SetState(const QString& place, int corner, int width);
  // The other monitors that stand in this one's place and corner, with this one, in start order, and this
  // one's index among them.
  QList<instance::Member> Stack(qsizetype* me) const;

 signals:
  // A second start asked for this monitor (its ids may be empty).
  void activateRequested(const QByteArray& startupId, const QByteArray& activationToken);
  // A member of the stack came, went or changed.
  void stackChanged();

 private:
  struct Peer {
    QByteArray buffer;
    bool helloSent = false;
    std::optional<QString> order;
    QString place;
    int corner = 0;
    int width = 0;
  };
  void Connect(const QString& socketPath);
  void Adopt(QLocalSocket* socket, bool sendHello);
  void Read(QLocalSocket* socket);
  // false: the line is not understood and the connection is dropped.
  bool Line(QLocalSocket* socket, Peer& peer, const QByteArray& line);
  QByteArray StateLine(const char* verb) const;

  QString iniPath_;
  QString key_;
  std::optional<QString> dir_;
  int lockFd_ = -1;
  QLocalServer* server_ = nullptr;
  QString order_;
  QString place_;
  int corner_ = 4;
  int width_ = 0;
  QHash<QLocalSocket*, Peer> peers_;
};
