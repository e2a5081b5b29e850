/*
 * Keeps one process per settings file by a file lock, and lets the processes tell each other over
 * local sockets where their windows stand. TakeLock comes first; the holder then calls Start,
 * while a process that finds the lock held calls ActivateRunning instead. Each accepted or opened
 * connection goes through Adopt into peers_, Read cuts its bytes into lines, and Line updates the
 * peer and emits a signal. Stack and StackPosition turn the collected peers into a window
 * position.
 */
#include "Instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "Settings.h"
#include "xdg.h"

namespace instance {

namespace {

// The most bytes of an unfinished line that Read leaves buffered for a peer before it drops the
// connection.
constexpr qsizetype kMaxLine = 1024;

// dir, made with mode 0700 and its missing parents likewise; it must be a directory of this user.
bool makeOwnDir(const QString& dir) {
  const QByteArray path = QFile::encodeName(dir);
  struct stat st;
  // lstat does not follow links, so a link in place of the directory fails the S_ISDIR test below.
  if (lstat(path.constData(), &st) != 0) {
    const QString parent = QFileInfo(dir).path();
    if (parent != dir && !QFileInfo(parent).isDir() && !makeOwnDir(parent)) return false;
    // EEXIST is no failure: another monitor may have made the directory since the first lstat. The
    // second lstat then examines whatever is there.
    if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return false;
    if (lstat(path.constData(), &st) != 0) return false;
  }
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

QString resolved(const QString& iniPath) {
  const QFileInfo file(iniPath);
  if (file.exists()) return file.canonicalFilePath();
  // canonicalFilePath is empty for a file that does not exist, so the directory is resolved and
  // the name appended. An ordinary file created there later keeps the same key.
  const QString dir = QFileInfo(file.path()).canonicalFilePath();
  return dir.isEmpty() ? QDir::cleanPath(file.absoluteFilePath()) : dir + QLatin1Char('/') + file.fileName();
}

bool sameUser(QLocalSocket* socket) {
  struct ucred cred;
  socklen_t len = sizeof cred;
  return getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 &&
         cred.uid == geteuid();
}

// A socket's path must fit sockaddr_un.
bool fitsSocket(const QString& path) {
  // Strictly less, which leaves a byte for the terminating NUL.
  return QFile::encodeName(path).size() < qsizetype(sizeof(sockaddr_un::sun_path));
}

std::optional<int> number(const QByteArray& text, int lo, int hi) {
  bool ok = false;
  const int v = text.toInt(&ok);
  if (!ok || v < lo || v > hi) return std::nullopt;
  return v;
}

// The start order's two numbers, or nullopt for a text that is not one.
std::optional<std::pair<qulonglong, qulonglong>> parseOrder(const QString& order) {
  // "5000.42" gives {5000, 42}. A missing dot, or nothing before it, is refused here; an empty or
  // non-numeric part fails its conversion.
  const qsizetype dot = order.indexOf(QLatin1Char('.'));
  if (dot <= 0) return std::nullopt;
  bool a = false, b = false;
  const qulonglong t = order.left(dot).toULongLong(&a);
  const qulonglong pid = order.mid(dot + 1).toULongLong(&b);
  if (!a || !b) return std::nullopt;
  return std::pair{t, pid};
}

}  // namespace

std::optional<QString> Dir() {
  if (const std::optional<QString> run = xdg::RuntimeDir()) {
    const QString dir = *run + QStringLiteral("/tocsin");
    if (makeOwnDir(dir)) return dir;
  }
  const QString dir = xdg::StateHome() + QStringLiteral("/tocsin");
  if (makeOwnDir(dir)) return dir;
  return std::nullopt;
}

QString Key(const QString& iniPath) {
  const QByteArray hash =
      QCryptographicHash::hash(QFile::encodeName(resolved(iniPath)), QCryptographicHash::Sha256);
  // A fixed length keeps the socket path short, however long the settings path is.
  return QString::fromLatin1(hash.toHex().left(16));
}

bool InUse(const QString& iniPath) {
  const std::optional<QString> dir = Dir();
  if (!dir) return false;
  const QByteArray lock = QFile::encodeName(*dir + QLatin1Char('/') + Key(iniPath) + QStringLiteral(".lock"));
  // Without O_CREAT, asking about a file leaves no lock file behind. The shared lock is refused
  // while a monitor holds its exclusive one; if it is granted, close gives it back.
  const int fd = open(lock.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return held;
}

bool StartedBefore(const QString& a, const QString& b) {
  const auto x = parseOrder(a), y = parseOrder(b);
  // Compared as numbers: as text, "10.5" would come before "9.7".
  if (x && y) return *x < *y;
  return a < b;
}

QPoint StackPosition(const QList<Member>& members, qsizetype me, const QRect& screen, int height) {
  // With a 1920x1080 screen at 0,0, height 400 and corner 4, a column holds 2. Member 3 is in
  // column 1, row 1; if the first column's widths are 150 and 200 and its own is 100, x = 1920 -
  // 200 - 100 = 1620 and y = 1080 - 800 = 280.
  const int perColumn = qMax(1, screen.height() / qMax(1, height));
  const qsizetype column = me / perColumn;
  const int row = int(me % perColumn);
  int inset = 0;  // the widths of the columns nearer the corner
  for (qsizetype c = 0; c < column; ++c) {
    int widest = 0;
    for (qsizetype i = c * perColumn; i < qMin(members.size(), (c + 1) * perColumn); ++i)
      widest = qMax(widest, members[i].width);
    inset += widest;
  }
  const Member& m = members[me];
  const bool left = m.corner == 1 || m.corner == 3;
  const bool top = m.corner == 1 || m.corner == 2;
  int x = left ? screen.left() + inset : screen.left() + screen.width() - inset - m.width;
  const int y = top ? screen.top() + row * height : screen.top() + screen.height() - (row + 1) * height;
  // The left edge is applied last, so a window wider than the screen starts at its left.
  x = qMax(screen.left(), qMin(x, screen.left() + screen.width() - m.width));
  return {x, y};
}

}  // namespace instance

QString NewMonitorIniPath() {
  const QString dir = QFileInfo(DefaultIniPath()).path();
  // The lock is asked about too, because a running monitor may not have written its file yet.
  for (int n = 2;; ++n) {
    const QString path = dir + QStringLiteral("/tocsin-%1.ini").arg(n);
    struct stat st;
    // A dangling link counts as a file: Save would write through it.
    if (lstat(QFile::encodeName(path).constData(), &st) != 0 && !instance::InUse(path)) return path;
  }
}

TInstance::TInstance(const QString& iniPath, QObject* parent)
    : QObject(parent), iniPath_(iniPath), key_(instance::Key(iniPath)), dir_(instance::Dir()) {
  // The monotonic clock is shared by all processes of the system, so their start times can be
  // compared.
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  order_ = QStringLiteral("%1.%2")
               .arg(qulonglong(now.tv_sec) * 1000000000ULL + qulonglong(now.tv_nsec))
               .arg(qulonglong(getpid()));
}

TInstance::~TInstance() {
  // The handlers are cut off first, so that a closing socket cannot call into an object being
  // destroyed.
  for (auto i = peers_.cbegin(); i != peers_.cend(); ++i) i.key()->disconnect(this);
  // Closing the server removes its socket file. That happens while the lock is still held, so it
  // cannot hit the socket of a successor.
  if (server_) server_->close();
  if (lockFd_ >= 0) close(lockFd_);
}

TInstance::Claim TInstance::TakeLock() {
  if (!dir_) return Claim::Unavailable;
  const QByteArray lock = QFile::encodeName(*dir_ + QLatin1Char('/') + key_ + QStringLiteral(".lock"));
  // An flock lasts as long as any copy of the descriptor is open; O_CLOEXEC keeps a monitor
  // started from this one from holding it on.
  lockFd_ = open(lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd_ < 0) return Claim::Unavailable;
  if (flock(lockFd_, LOCK_EX | LOCK_NB) == 0) return Claim::Ours;
  // Read before close, which may change errno.
  const bool held = errno == EWOULDBLOCK;
  close(lockFd_);
  lockFd_ = -1;
  return held ? Claim::Running : Claim::Unavailable;
}

bool TInstance::ActivateRunning(const QByteArray& startupId, const QByteArray& activationToken) {
  if (!dir_) return false;
  auto field = [](const QByteArray& id) {
    // Ids are printable ASCII without spaces (the startup notification specification); others are dropped.
    if (id.isEmpty() || id.size() > 256) return QByteArray("-");
    for (const char c : id)
      if (c <= ' ' || c > '~') return QByteArray("-");
    return id;
  };
  const QByteArray path = QFile::encodeName(*dir_ + QLatin1Char('/') + key_ + QStringLiteral(".sock"));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= qsizetype(sizeof address.sun_path)) return false;
  std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
  // At most 9 + 256 + 1 + 256 + 1 = 523 bytes, well within kMaxLine.
  const QByteArray line = "activate " + field(startupId) + ' ' + field(activationToken) + '\n';
  // Plain sockets: a second start runs before the application object, and opens no display. The running
  // monitor may hold the lock a moment before it listens.
  const QDeadlineTimer deadline(3000);
  while (!deadline.hasExpired()) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      struct ucred cred;
      socklen_t len = sizeof cred;
      bool sent = getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == geteuid();
      for (qsizetype at = 0; sent && at < line.size();) {
        // send may take only part of the line, so the loop goes on from at. MSG_NOSIGNAL turns a
        // closed connection into an error instead of a SIGPIPE that would end the process.
        const ssize_t n = send(fd, line.constData() + at, size_t(line.size() - at), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        sent = n > 0;
        at += n;
      }
      close(fd);
      return sent;
    }
    close(fd);
    QThread::msleep(50);
  }
  return false;
}

void TInstance::Start(const QString& place, int corner, int width) {
  place_ = place;
  corner_ = corner;
  width_ = width;
  // lockFd_ is set only while the lock is held. Without it the state above is still kept, and
  // Stack returns this monitor alone.
  if (!dir_ || lockFd_ < 0) return;
  const QString path = *dir_ + QLatin1Char('/') + key_ + QStringLiteral(".sock");
  if (!instance::fitsSocket(path)) return;
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  QLocalServer::removeServer(path);  // left by a monitor of this file that was killed: ours holds the lock
  if (!server_->listen(path)) return;
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* s = server_->nextPendingConnection()) {
      if (!instance::sameUser(s)) {
        s->deleteLater();
        continue;
      }
      Adopt(s, false);
    }
  });
  // Without a place the monitor still listens for activations, but seeks no peers.
  if (place_.isEmpty()) return;
  const QDir dir(*dir_);
  // Sockets are listed only with QDir::System. Listening comes before this search, so of two
  // monitors starting together at least the later searcher finds the other.
  for (const QString& name : dir.entryList({QStringLiteral("*.sock")}, QDir::System | QDir::Files)) {
    if (name == key_ + QStringLiteral(".sock")) continue;
    Connect(dir.filePath(name));
  }
}

void TInstance::Connect(const QString& socketPath) {
  auto* s = new QLocalSocket(this);
  connect(s, &QLocalSocket::connected, this, [this, s] {
    if (!instance::sameUser(s)) {
      s->abort();
      s->deleteLater();
      return;
    }
    Adopt(s, true);
  });
  // A socket left by a monitor that was killed refuses.
  connect(s, &QLocalSocket::errorOccurred, this, [this, s] {
    // Errors also come on adopted sockets, for instance when the peer closes; those are deleted by
    // the disconnected handler in Adopt.
    if (!peers_.contains(s)) s->deleteLater();
  });
  s->connectToServer(socketPath);
}

void TInstance::Adopt(QLocalSocket* socket, bool sendHello) {
  Peer& peer = peers_[socket];
  connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
  connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
    const Peer peer = peers_.take(socket);
    socket->deleteLater();
    // A connection that only brought an activate line has no order and was never in the stack.
    if (peer.order) emit stackChanged();
  });
  if (sendHello && !place_.isEmpty()) {
    socket->write(StateLine("hello"));
    // Marks the peer's coming hello as an answer, so that Line does not reply to it again.
    peer.helloSent = true;
  }
  // Bytes that came before readyRead was connected bring no new signal.
  if (socket->bytesAvailable()) Read(socket);
}

void TInstance::Read(QLocalSocket* socket) {
  auto it = peers_.find(socket);
  if (it == peers_.end()) return;
  it->buffer += socket->readAll();
  qsizetype nl;
  while ((nl = it->buffer.indexOf('\n')) >= 0) {
    const QByteArray line = it->buffer.left(nl);
    it->buffer.remove(0, nl + 1);
    if (!Line(socket, *it, line)) {
      socket->abort();  // disconnected() forgets the peer
      return;
    }
    // Line emits signals whose handlers may change peers_, so the old iterator is not trusted.
    it = peers_.find(socket);
    if (it == peers_.end()) return;
  }
  if (it->buffer.size() > instance::kMaxLine) socket->abort();
}

bool TInstance::Line(QLocalSocket* socket, Peer& peer, const QByteArray& line) {
  const QList<QByteArray> f = line.split(' ');
  if (f.value(0) == "activate" && f.size() == 3) {
    auto id = [](const QByteArray& v) { return v == "-" ? QByteArray() : v; };
    emit activateRequested(id(f[1]), id(f[2]));
    return true;
  }
  const bool hello = f.value(0) == "hello" && f.size() == 5;
  const bool state = f.value(0) == "state" && f.size() == 4 && peer.order;
  if (!hello && !state) return false;
  // The index of the place, since hello carries the order before it: "hello 5000.42 %3A0%2FDP-1 4
  // 120" has its place at 2, corner at 3 and width at 4.
  const qsizetype at = hello ? 2 : 1;
  const std::optional<int> corner = instance::number(f[at + 1], 1, 4);
  const std::optional<int> width = instance::number(f[at + 2], 0, 1 << 20);
  if (!corner || !width) return false;
  if (hello) {
    peer.order = QString::fromLatin1(f[1]);
    if (!instance::parseOrder(*peer.order)) return false;
  }
  peer.place = QUrl::fromPercentEncoding(f[at]);
  peer.corner = *corner;
  peer.width = *width;
  if (hello && !peer.helloSent && !place_.isEmpty()) {
    socket->write(StateLine("hello"));
    peer.helloSent = true;
  }
  emit stackChanged();
  return true;
}

QByteArray TInstance::StateLine(const char* verb) const {
  QByteArray line = verb;
  if (qstrcmp(verb, "hello") == 0) line += ' ' + order_.toLatin1();
  // Percent-encoding keeps spaces and line ends in the place from splitting the line.
  line += ' ' + QUrl::toPercentEncoding(place_) + ' ' + QByteArray::number(corner_) + ' ' +
          QByteArray::number(width_) + '\n';
  return line;
}

void TInstance::SetState(const QString& place, int corner, int width) {
  // A peer's state line emits stackChanged, which leads the window back here. Sending unchanged
  // values would make two monitors answer each other without end.
  if (place == place_ && corner == corner_ && width == width_) return;
  const bool wasStacked = !place_.isEmpty();
  place_ = place;
  corner_ = corner;
  width_ = width;
  if (!wasStacked) return;  // the place is known from the start or never
  // A state line ahead of the hello would be refused by the peer's Line and cost the connection.
  for (auto i = peers_.begin(); i != peers_.end(); ++i)
    if (i->helloSent) i.key()->write(StateLine("state"));
}

QList<instance::Member> TInstance::Stack(qsizetype* me) const {
  QList<instance::Member> members{{order_, corner_, width_}};
  if (!place_.isEmpty()) {
    for (const Peer& p : peers_) {
      if (!p.order || p.place != place_ || p.corner != corner_) continue;
      // Two monitors that start together may connect to each other both ways; the order shows that
      // both connections are one monitor.
      const bool known = std::any_of(members.cbegin(), members.cend(),
                                     [&](const instance::Member& m) { return m.order == *p.order; });
      if (!known) members.push_back({*p.order, p.corner, p.width});
    }
  }
  std::sort(members.begin(), members.end(), [](const instance::Member& a, const instance::Member& b) {
    return instance::StartedBefore(a.order, b.order);
  });
  if (me) {
    *me = std::find_if(members.cbegin(), members.cend(),
                       [&](const instance::Member& m) { return m.order == order_; }) -
          members.cbegin();
  }
  return members;
}
