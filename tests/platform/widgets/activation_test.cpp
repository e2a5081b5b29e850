#include "activation.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include "support.h"

namespace {

// Stands in for a compositor that never activates the window: the platform's activations (offscreen activates
// every window it shows) are taken away before the wait sees them; activate() brings one.
struct Unactivated : QObject {
  Unactivated() {
    window.resize(100, 60);
    window.installEventFilter(this);  // filters run latest first: before the wait's
  }
  bool eventFilter(QObject*, QEvent* e) override {
    return e->type() == QEvent::WindowActivate && !letThrough;
  }
  void activate() {
    letThrough = true;
    QEvent e(QEvent::WindowActivate);
    QApplication::sendEvent(&window, &e);
    letThrough = false;
  }
  QWidget window;
  int calls = 0;
  ActivationWait* wait = new ActivationWait(&window, [this] { ++calls; });
  bool letThrough = false;
};

}  // namespace

TEST(ActivationWait, WithoutAnActivationGoesAheadOnceAfterTheFirstShow) {
  Unactivated u;
  u.window.show();
  QTest::qWait(ActivationWait::kWaitMs / 2);
  EXPECT_EQ(u.calls, 0);
  EXPECT_FALSE(u.wait->Ended());
  TOCSIN_ASSERT_WAIT_UNTIL(u.calls == 1);
  EXPECT_TRUE(u.wait->Ended());
  EXPECT_FALSE(u.wait->Activated());
  // Shown again, or activated late: no second call.
  u.window.hide();
  u.window.show();
  u.activate();
  QTest::qWait(ActivationWait::kWaitMs * 3 / 2);
  EXPECT_EQ(u.calls, 1);
}

TEST(ActivationWait, AnActivationInTimeMeansNoCall) {
  Unactivated u;
  u.window.show();
  u.activate();
  EXPECT_TRUE(u.wait->Activated());
  QTest::qWait(ActivationWait::kWaitMs * 3 / 2);
  EXPECT_EQ(u.calls, 0);
  EXPECT_FALSE(u.wait->Ended());
}

// A window that is not on the screen when the wait ends goes ahead once it is.
TEST(ActivationWait, WaitsForTheWindowToBeExposed) {
  Unactivated u;
  u.window.show();
  u.window.hide();
  QTest::qWait(ActivationWait::kWaitMs * 3 / 2);
  EXPECT_EQ(u.calls, 0);
  u.window.show();
  TOCSIN_ASSERT_WAIT_UNTIL(u.calls == 1);
}
