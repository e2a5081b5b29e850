#pragma once
// Work that a window's first activation starts, for when none comes: a compositor may never activate a
// window (on Wayland with no keyboard or pointer yet).
#include <QObject>
#include <functional>

class QWidget;

// Watches window (and is owned by it): when no activation has come kWaitMs after its first show, calls
// goAhead once, as soon as the window is exposed.
class ActivationWait : public QObject {
 public:
  static constexpr int kWaitMs = 1000;
  ActivationWait(QWidget* window, std::function<void()> goAhead);

  bool Activated() const { return activated_; }  // an activation has come
  bool Ended() const { return ended_; }          // none came in time; goAhead has been called

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void wait();

  QWidget* window_;
  std::function<void()> goAhead_;
  bool shown_ = false;
  bool activated_ = false;
  bool ended_ = false;
};
