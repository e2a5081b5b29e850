#include "Welcome.h"

#include "Pages.h"
#include "Screen.h"

TWelcomeForm* WelcomeForm = nullptr;

// The page has no cancel button, so Esc does nothing; closing the window is still Cancel.
TWelcomeForm::TWelcomeForm(QWidget* parent) : TSetupPage(parent, Escape::Ignored, Closing::Cancels) {
  setupUi(this);
  PreparePage(this, true);
  Label1->setFont(NativeFont("MS Sans Serif", 11, true));
  connect(BackButton, &QPushButton::clicked, this, [this] { done(mrBack); });
  connect(NextButton, &QPushButton::clicked, this, [this] { done(mrNext); });
  connect(CancelButton, &QPushButton::clicked, this, [this] { done(mrCancel); });
  ::WelcomeForm = this;
}

TWelcomeForm::~TWelcomeForm() {
  if (::WelcomeForm == this) ::WelcomeForm = nullptr;
}

void TWelcomeForm::FormActivate() {
  SetTopmost(this, true);
  NextButton->setFocus();
}
