/*
 * The window's first show starts a timer. When it fires, an earlier activation ends the matter, an
 * unexposed window starts another wait of kWaitMs, and otherwise goAhead_ runs.
 */
#include "activation.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

ActivationWait::ActivationWait(QWidget* window, std::function<void()> goAhead)
    : QObject(window), window_(window), goAhead_(std::move(goAhead)) {
  window->installEventFilter(this);
}

bool ActivationWait::eventFilter(QObject* o, QEvent* e) {
  if (o == window_) {
    if (e->type() == QEvent::WindowActivate) {
      activated_ = true;
    } else if (e->type() == QEvent::Show && !shown_) {
      shown_ = true;
      wait();
    }
  }
  return false;
}

void ActivationWait::wait() {
  QTimer::singleShot(kWaitMs, this, [this] {
    if (activated_) return;
    const QWindow* handle = window_->windowHandle();
    if (!handle || !handle->isExposed()) return wait();
    // Set before the call, so goAhead_ already sees Ended() as true.
    ended_ = true;
    goAhead_();
  });
}
