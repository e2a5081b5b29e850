#pragma once
// Reports, on standard output, the CLOCK_MONOTONIC times of the first paint event of a window ("painted",
// before anything is drawn) and of the end of that first frame ("drawn": the window and its children painted
// and flushed, when the event loop next runs).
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
      print("painted");
      QMetaObject::invokeMethod(
          qApp, [] { print("drawn"); }, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  static void print(const char* what) {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    std::printf("%s %lld\n", what, static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
    std::fflush(stdout);
  }
  QPointer<QWidget> window_;
  bool done_ = false;
};

inline void ReportFirstPaint(QWidget* window) {
  qApp->installEventFilter(new FirstPaintReporter(window));
}
