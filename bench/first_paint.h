#pragma once
// Reports, on standard output, the CLOCK_MONOTONIC time of the first paint of a window.
#include <time.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <cstdio>

class FirstPaintReporter : public QObject {
 public:
  explicit FirstPaintReporter(QWidget* window) : window_(window) {}

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (!done_ && e->type() == QEvent::Paint && window_ && o->isWidgetType() &&
        static_cast<QWidget*>(o)->window() == window_) {
      done_ = true;
      timespec ts;
      clock_gettime(CLOCK_MONOTONIC, &ts);
      std::printf("painted %lld\n", static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
      std::fflush(stdout);
    }
    return false;
  }

 private:
  QPointer<QWidget> window_;
  bool done_ = false;
};

inline void ReportFirstPaint(QWidget* window) {
  qApp->installEventFilter(new FirstPaintReporter(window));
}
