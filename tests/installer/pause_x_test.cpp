// The installer's pause under a real X server and window manager: input that arrives during it waits,
// also when the backdrop is activated in it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "fakes.h"
#include "setup_fixture.h"
#include "support.h"

using namespace setuptest;

namespace {

// Counts the mouse presses that reach any widget while it watches.
class PressWatch : public QObject {
 public:
  bool watching = false;
  int presses = 0;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (watching && e->type() == QEvent::MouseButtonPress && o->isWidgetType()) ++presses;
    return false;
  }
};

}  // namespace

// The welcome page closes; in the pause before the options page the user clicks the backdrop, and the
// backdrop is activated after the click. The click is not delivered while the pause lasts: it waits for
// the next page.
TEST(SetupPauseX, ClickAfterAPageClosedStaysHeldWhenTheBackdropIsActivated) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  const QString xdotool = support::FindProgram("xdotool");
  TOCSIN_REQUIRE(!xdotool.isEmpty(), "xdotool");
  TSetupWorld world;
  world.setup->SetPauseClock(TSetupForm::MonotonicClock());
  PressWatch watch;
  qApp->installEventFilter(&watch);
  bool clicked = false, activatedInPause = false;
  support::ModalDriver driver({
      [&](QDialog*) {
        // In the pause that follows the page: from the click until the options page is shown.
        QTimer::singleShot(50, [&] {
          watch.watching = true;
          clicked = QProcess::execute(xdotool, {"mousemove", "--sync", "20", "300", "click", "1"}) == 0;
          QThread::msleep(100);  // the press reaches the program's X connection
          // The activation that follows a page's closing (as the window manager's activation runs it).
          activatedInPause = !WelcomeForm->isVisible() && !InstallForm->isVisible();
          world.setup->FormActivate();
        });
        QTest::mouseClick(WelcomeForm->NextButton, Qt::LeftButton);
      },
      [&](QDialog*) {
        watch.watching = false;
        QTest::mouseClick(InstallForm->ExitButton, Qt::LeftButton);
      },
      [](QDialog*) { QTest::mouseClick(ExitForm->ExitButton, Qt::LeftButton); },
  });
  world.setup->show();
  TOCSIN_WAIT_UNTIL(driver.done());
  qApp->removeEventFilter(&watch);
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(activatedInPause);
  EXPECT_EQ(watch.presses, 0);
}
