/*
 * Turns the exit page's two buttons into its results and publishes the page through the global
 * ExitForm, which the latest page built takes over.
 */
#include "Exitset.h"

#include "Pages.h"
#include "Screen.h"

TExitForm* ExitForm = nullptr;

TExitForm::TExitForm(QWidget* parent) : TSetupPage(parent, Escape::Ignored, Closing::Ignored) {
  setupUi(this);
  PreparePage(this, false);
  ExitLabel->setFont(NativeFont("MS Sans Serif", 13, true));
  MessageLabel->setFont(NativeFont("MS Sans Serif", 13));
  ErrorLabel->setFont(NativeFont("MS Sans Serif", 13));
  connect(BackButton, &QPushButton::clicked, this, [this] { done(mrBack); });
  connect(ExitButton, &QPushButton::clicked, this, [this] { done(mrNext); });
  ::ExitForm = this;
}

TExitForm::~TExitForm() {
  // A page built later may own the global by now, and its pointer must stay.
  if (::ExitForm == this) ::ExitForm = nullptr;
}

void TExitForm::FormActivate() {
  SetTopmost(this, true);
  ExitButton->setFocus();
}
