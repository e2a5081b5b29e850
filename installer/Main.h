#pragma once
// The installer's backdrop and page sequence: a maximized window with a colour fade and the title, behind
// every page. Its first activation runs the sequence welcome -> options -> exit page, each page preceded by
// a short pause; Exit on the exit page closes the backdrop, which ends the program.
#include <QWidget>
#include <chrono>
#include <functional>

#include "ui_SetupForm.h"

class TSetupForm : public QWidget, private Ui::SetupForm {
  Q_OBJECT
 public:
  explicit TSetupForm(QWidget* parent = nullptr);
  ~TSetupForm() override;

  void FormCreate();
  void FormActivate();
  // The pause: span in days. Until the span has passed on a monotonic clock it waits in a nested event loop
  // woken by its timer and by paints of what is exposed or invalid; user input and close requests wait
  // until it ends.
  void WaitTime(double span);
  void ShowWelcomeForm();
  void ShowInstallForm();
  void ShowExitForm();

  // The span of the pause before each page: 5e-06 day, 0.432 s.
  static constexpr double kPageSpan = 5e-06;

  // 1 on the welcome page, 2 on the options page, 0 before the first page; read by Back on the exit page.
  qint16 PageNumber() const { return pageNumber_; }

  // The clock of the pause; rate is clock time per real time (tests make the pause take next to no time).
  struct TPauseClock {
    std::function<std::chrono::nanoseconds()> now;
    double rate = 1;
  };
  void SetPauseClock(TPauseClock clock) { clock_ = std::move(clock); }
  static TPauseClock MonotonicClock();

  // The backdrop's controls.
  using Ui::SetupForm::ColorFade1;
  using Ui::SetupForm::CorvidLabel;
  using Ui::SetupForm::TitleLabel;

 protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  enum class Step { Welcome, Options, Exit, End };
  void runSequence(Step step);
  Step welcomeStep();
  Step optionsStep();
  Step exitStep();
  int showPage(class QDialog* page);
  void prepareExitPage(bool success);

  bool activated_ = false;
  bool shownOnce_ = false;
  bool pausing_ = false;
  qint16 pageNumber_ = 0;
  TPauseClock clock_;
};

extern TSetupForm* SetupForm;
