#include "Welcome.h"

#include <QKeyEvent>

#include "Pages.h"
#include "Screen.h"

TWelcomeForm* WelcomeForm = nullptr;

TWelcomeForm::TWelcomeForm(QWidget* parent) : QDialog(parent) {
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

bool TWelcomeForm::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) FormActivate();
  return QDialog::event(e);
}

void TWelcomeForm::keyPressEvent(QKeyEvent* e) {
  // The page has no cancel button, so Esc does nothing; closing the window is still Cancel.
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}
