// Runs the probe where a test cannot: inside a network namespace, or on a real X display.
//   probe_helper probe ADDRESS TIMEOUT_MS   prints "RESULT ELAPSED_MS CAUSE"
//   probe_helper listen PORT                listens on every address, prints "ready", ends when stdin closes
//   probe_helper input-x                    checks under X that a click during a check is thrown away
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>

#include "Wsock.h"

namespace {

int probe(int argc, char** argv) {
  if (argc != 4) return 2;
  QCoreApplication app(argc, argv);
  SetProbeOptions(ProbeOptions{atoi(argv[3]), {}, {}});
  QElapsedTimer t;
  t.start();
  const qint16 r = ProbeAddress(QString::fromUtf8(argv[2]));
  std::printf("%d %lld %s\n", int(r), static_cast<long long>(t.elapsed()), qPrintable(LastProbeCauseText()));
  return 0;
}

int listenOn(int argc, char** argv) {
  if (argc != 3) return 2;
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(quint16(atoi(argv[2])));
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 16) != 0) {
    std::perror("listen");
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  char c;
  while (read(0, &c, 1) > 0) {
  }
  return 0;
}

class Target : public QWidget {
 public:
  int left = 0, right = 0, menus = 0, keys = 0;

 protected:
  void mousePressEvent(QMouseEvent* e) override { ++(e->button() == Qt::LeftButton ? left : right); }
  void contextMenuEvent(QContextMenuEvent*) override { ++menus; }
  void keyPressEvent(QKeyEvent*) override { ++keys; }
};

int fail(const char* what) {
  std::fprintf(stderr, "input-x: %s\n", what);
  return 1;
}

// Under X the nested loop holds input back in the window system's queue; it must be thrown away, not
// delivered once the check is over. A left click after the check marks the end of what was queued.
int inputX(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  const QString xdotool = QStandardPaths::findExecutable("xdotool");
  if (xdotool.isEmpty()) {
    std::fprintf(stderr, "input-x: missing prerequisite: xdotool\n");
    return qgetenv("CI") == "true" ? 1 : 77;
  }
  Target w;
  w.setWindowFlag(Qt::FramelessWindowHint);
  w.setGeometry(100, 100, 200, 120);
  w.show();
  if (!QTest::qWaitForWindowExposed(&w, 10000)) return fail("window not exposed");
  w.activateWindow();
  if (!QTest::qWaitForWindowActive(&w, 5000)) return fail("window not active");
  const QPoint at = w.mapToGlobal(QPoint(100, 60));
  const QString x = QString::number(at.x()), y = QString::number(at.y());
  if (QProcess::execute(xdotool, {"mousemove", "--sync", x, y}) != 0) return fail("xdotool mousemove");

  bool clicked = false;
  QTimer::singleShot(200, [&] {
    clicked = QProcess::execute(xdotool, {"click", "3", "key", "a", "click", "3"}) == 0;
  });
  SetProbeOptions(ProbeOptions{1500, [] { return std::optional<quint16>(htons(7)); }, {}});
  if (ProbeAddress("000.000.000.000") != 1) return fail("the check did not end by its timeout");
  if (!clicked) return fail("xdotool click during the check");

  if (QProcess::execute(xdotool, {"click", "1"}) != 0) return fail("xdotool click after the check");
  QElapsedTimer t;
  t.start();
  while (w.left == 0 && t.elapsed() < 10000) QTest::qWait(20);
  std::printf("left %d right %d menus %d keys %d\n", w.left, w.right, w.menus, w.keys);
  if (w.left != 1) return fail("the click after the check did not arrive");
  if (w.right != 0 || w.menus != 0 || w.keys != 0) return fail("input from during the check was delivered");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "probe") == 0) return probe(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "listen") == 0) return listenOn(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "input-x") == 0) return inputX(argc, argv);
  std::fprintf(stderr, "usage: probe_helper probe ADDRESS TIMEOUT_MS | listen PORT | input-x\n");
  return 2;
}
