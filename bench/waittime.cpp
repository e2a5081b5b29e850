// The installer's 0.432 s pause before each page against an idle single-shot timer wait of the same span
// that paints the same invalid area of the backdrop: CPU time and voluntary context switches (wakeups) of
// the process per wait, on a shown backdrop, in alternating rounds, offscreen and under Xvfb with openbox.
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Main.h"
#include "application.h"
#include "measure.h"
#include "process.h"

namespace {
// The backdrop without its sequence: its activation would start the pages.
class TBenchBackdrop : public TSetupForm {
 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::WindowActivate) return QWidget::event(e);
    return TSetupForm::event(e);
  }
};

struct Cost {
  double cpuMs;
  long voluntary;
};

Cost now() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return {t.tv_sec * 1e3 + t.tv_nsec / 1e6, u.ru_nvcsw};
}

// An idle wait of the pause's span: a single-shot timer ends a nested loop.
void idleTimerWait() {
  using namespace std::chrono;
  QEventLoop loop;
  QTimer::singleShot(duration_cast<milliseconds>(duration<double, std::ratio<86400>>(TSetupForm::kPageSpan)),
                     Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

int suite(int argc, char** argv, const char* platform) {
  qputenv("QT_QPA_PLATFORM", platform);
  TApplication app(argc, argv);
  TBenchBackdrop backdrop;
  backdrop.show();
  for (int i = 0; i < 200 && !(backdrop.windowHandle() && backdrop.windowHandle()->isExposed()); ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    usleep(5000);
  }
  QCoreApplication::processEvents();

  bench::Variant pauseCpu{"waittime_pause_cpu", {}, {}}, idleCpu{"idle_timer_wait_cpu", {}, {}};
  bench::Variant pauseWakeups{"waittime_pause_wakeups", {}, {}},
      idleWakeups{"idle_timer_wait_wakeups", {}, {}};
  const int rounds = 15;
  for (int r = 0; r < rounds; ++r) {
    for (const bool pause : {true, false}) {
      backdrop.update();  // something to paint, as after the page that just closed
      const Cost start = now();
      if (pause)
        backdrop.WaitTime(TSetupForm::kPageSpan);
      else
        idleTimerWait();
      const Cost end = now();
      (pause ? pauseCpu : idleCpu).means.push_back(end.cpuMs - start.cpuMs);
      (pause ? pauseWakeups : idleWakeups).means.push_back(double(end.voluntary - start.voluntary));
    }
  }
  std::printf("%s, %d rounds:\n", platform, rounds);
  bench::Report(pauseCpu, idleCpu, "ms");
  bench::Report(pauseWakeups, idleWakeups, "voluntary switches");
  return 0;
}

}  // namespace

// Without arguments: the offscreen suite, then the X one on a fresh Xvfb with openbox.
int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--suite") == 0) return suite(argc, argv, argv[2]);
  static char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 2;
  self[n] = 0;
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);  // no bus: none is autolaunched
  const int offscreen = bench::RunToEnd({self, "--suite", "offscreen"});
  const int x = bench::RunToEnd({WITH_X, self, "--suite", "xcb"});
  return offscreen != 0 || x != 0;
}
