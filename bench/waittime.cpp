// CPU time of the installer's 0.432 s pause before each page, against the same pause spent spinning on the
// clock (painting the backdrop at every turn), on a shown backdrop, in alternating rounds of one run.
#include <time.h>

#include <QCoreApplication>
#include <QEvent>
#include <chrono>
#include <cstdio>

#include "Main.h"
#include "application.h"
#include "measure.h"

namespace {
// The backdrop without its sequence: its activation would start the pages.
class TBenchBackdrop : public TSetupForm {
 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::WindowActivate) return QWidget::event(e);
    return TSetupForm::event(e);
  }
};

double cpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void spinningPause(double span) {
  using namespace std::chrono;
  const auto target =
      steady_clock::now() + duration_cast<nanoseconds>(duration<double, std::ratio<86400>>(span));
  while (steady_clock::now() < target)
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers |
                                    QEventLoop::X11ExcludeTimers);
}
}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplication app(argc, argv);
  TBenchBackdrop backdrop;
  backdrop.show();
  QCoreApplication::processEvents();

  bench::Variant sleeping{"waittime_pause_cpu", {}, {}};
  bench::Variant spinning{"spinning_pause_cpu", {}, {}};
  const int rounds = 7;
  for (int r = 0; r < rounds; ++r) {
    for (bench::Variant* v : {&sleeping, &spinning}) {
      backdrop.update();  // something to paint, as after the page that just closed
      const double start = cpuMs();
      if (v == &sleeping)
        backdrop.WaitTime(TSetupForm::kPageSpan);
      else
        spinningPause(TSetupForm::kPageSpan);
      v->means.push_back(cpuMs() - start);
    }
  }
  bench::Report(sleeping, spinning, "ms");
  return 0;
}
