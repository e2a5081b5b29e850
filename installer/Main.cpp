#include "Main.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cmath>

#include "Exitset.h"
#include "Install.h"
#include "Pages.h"
#include "Screen.h"
#include "Welcome.h"
#include "accessible.h"
#include "activation.h"

TSetupForm* SetupForm = nullptr;

namespace {
// How long the first show waits for the window manager's activation before asking for it.
constexpr int kActivationGraceMs = 500;
// What the pause processes: expose events, repaints and its timer. Input and close requests stay queued
// for the page that follows.
constexpr QEventLoop::ProcessEventsFlags kPauseEvents =
    QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers;
}  // namespace

TSetupForm::TPauseClock TSetupForm::MonotonicClock() {
  return {[] { return std::chrono::steady_clock::now().time_since_epoch(); }, 1};
}

TSetupForm::TSetupForm(QWidget* parent) : QWidget(parent), clock_(MonotonicClock()) {
  setupUi(this);
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setWindowIcon(SetupIcon());
  a11y::SetRole(this, QAccessible::Window);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::black);
  setPalette(p);
  setAutoFillBackground(true);
  setFont(NativeFont("System", 13));

  TitleLabel->setCaption("Tocsin Setup");
  // The turned title paints itself: to assistive technology it is a text.
  a11y::SetRole(TitleLabel, QAccessible::StaticText);
  a11y::SetName(TitleLabel, TitleLabel->Caption());
  TitleLabel->LabelStyle()->setAStyle3D(TLabelStyle::A3dShadowed);
  TitleLabel->LabelStyle()->setAShadeRightBottom(clNavy);
  TitleLabel->LabelStyle()->setAShadeLeftTop(clBlack);
  TitleLabel->LabelStyle()->setAShadeLTSet(false);
  // The label draws the native face through its own stand-in.
  QFont titleFont("Britannic Bold");
  titleFont.setPixelSize(48);
  titleFont.setBold(true);
  TitleLabel->setFont(titleFont);
  TitleLabel->setFontColor(clWhite);

  CorvidLabel->setFont(NativeFont("MS Sans Serif", 11, true));
  QPalette cp = CorvidLabel->palette();
  cp.setColor(QPalette::WindowText, Qt::white);
  CorvidLabel->setPalette(cp);
  CorvidLabel->setAutoFillBackground(false);

  ::SetupForm = this;
  // Without an activation the sequence starts anyway once the backdrop is on the screen.
  new ActivationWait(this, [this] { FormActivate(); });
  FormCreate();
}

TSetupForm::~TSetupForm() {
  if (::SetupForm == this) ::SetupForm = nullptr;
}

void TSetupForm::FormCreate() {
  activated_ = false;
  const QSize screenSize = (screen() ? screen() : QGuiApplication::primaryScreen())->size();
  resize(screenSize);
  ColorFade1->resize(screenSize);
  TitleLabel->move(TitleLabel->x(), 0);
  TitleLabel->move(0, TitleLabel->y());
  CorvidLabel->move(CorvidLabel->x(), TitleLabel->height());
  CorvidLabel->move(0, CorvidLabel->y());
}

bool TSetupForm::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) {
    const bool result = QWidget::event(e);
    FormActivate();
    return result;
  }
  return QWidget::event(e);
}

void TSetupForm::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (shownOnce_) return;
  shownOnce_ = true;
  // Some window managers do not activate a new window; the sequence starts at the first activation.
  QTimer::singleShot(kActivationGraceMs, this, [this] {
    if (!activated_ && !isActiveWindow()) activateWindow();
  });
}

void TSetupForm::FormActivate() {
  SetTopmost(this, true);
  // An activation during a pause (a page has closed) paints, but the input that waits stays held.
  QCoreApplication::processEvents(pausing_ ? kPauseEvents : QEventLoop::AllEvents);
  if (activated_) return;
  activated_ = true;
  // The sequence runs its modal pages from the event loop, not nested inside the activation (which some
  // platforms deliver from within show(), before the backdrop is first painted).
  QMetaObject::invokeMethod(
      this, [this] { ShowWelcomeForm(); }, Qt::QueuedConnection);
}

void TSetupForm::WaitTime(double span) {
  using namespace std::chrono;
  const auto target = clock_.now() + duration_cast<nanoseconds>(duration<double, std::ratio<86400>>(span));
  // A nested loop that sleeps until its timer or a paint wakes it; the clock decides when the span is over.
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  timer.setTimerType(Qt::PreciseTimer);
  connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  const bool outer = pausing_;
  pausing_ = true;
  for (nanoseconds left; (left = target - clock_.now()) > nanoseconds::zero();) {
    timer.start(int(std::ceil(duration<double, std::milli>(left).count() / clock_.rate)));
    loop.exec(kPauseEvents);
  }
  pausing_ = outer;
}

int TSetupForm::showPage(QDialog* page) {
  WaitTime(kPageSpan);
  const int result = page->exec();
  SetTopmost(this, true);
  return result;
}

void TSetupForm::prepareExitPage(bool success) {
  ExitForm->BackButton->setEnabled(!success);
  if (success) {
    ExitForm->ExitLabel->setText("Installation Complete");
    ExitForm->MessageLabel->setText("To Run Tocsin, Double click on the Tocsin icon in the " +
                                    InstallForm->GroupsComboBox->currentText() + " Group.");
    ExitForm->ErrorLabel->setText("");
  } else {
    ExitForm->ExitLabel->setText("Installation did not Complete");
    ExitForm->MessageLabel->setText(
        "The Installation program did not complete. Tocsin may not run properly.");
    ExitForm->ErrorLabel->setText("To Reinstall Tocsin, run the Setup program again.");
  }
}

// Each page step returns the next one, so going Back and forth any number of times nests nothing.
void TSetupForm::runSequence(Step step) {
  while (step != Step::End) {
    switch (step) {
      case Step::Welcome:
        step = welcomeStep();
        break;
      case Step::Options:
        step = optionsStep();
        break;
      case Step::Exit:
        step = exitStep();
        break;
      case Step::End:
        break;
    }
  }
}

TSetupForm::Step TSetupForm::welcomeStep() {
  pageNumber_ = 1;
  WelcomeForm->BackButton->setEnabled(false);
  switch (showPage(WelcomeForm)) {
    case mrNext:
      return Step::Options;
    case mrCancel:
      prepareExitPage(false);
      return Step::Exit;
    default:
      return Step::End;
  }
}

TSetupForm::Step TSetupForm::optionsStep() {
  pageNumber_ = 2;
  switch (showPage(InstallForm)) {
    case mrBack:
      return Step::Welcome;
    case mrNext:
      prepareExitPage(true);
      return Step::Exit;
    case mrCancel:
      prepareExitPage(false);
      return Step::Exit;
    default:
      return Step::End;
  }
}

TSetupForm::Step TSetupForm::exitStep() {
  switch (showPage(ExitForm)) {
    case mrNext:
      close();
      return Step::End;
    case mrBack:
      if (pageNumber_ == 1) return Step::Welcome;
      if (pageNumber_ == 2) return Step::Options;
      return Step::End;
    default:
      return Step::End;
  }
}

void TSetupForm::ShowWelcomeForm() {
  runSequence(Step::Welcome);
}
void TSetupForm::ShowInstallForm() {
  runSequence(Step::Options);
}
void TSetupForm::ShowExitForm() {
  runSequence(Step::Exit);
}
