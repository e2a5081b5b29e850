#include "Exitset.h"

#include <QCloseEvent>
#include <QKeyEvent>

#include "Pages.h"
#include "Screen.h"

TExitForm* ExitForm = nullptr;

TExitForm::TExitForm(QWidget* parent) : QDialog(parent) {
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
  if (::ExitForm == this) ::ExitForm = nullptr;
}

void TExitForm::FormActivate() {
  SetTopmost(this, true);
  ExitButton->setFocus();
}

bool TExitForm::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) FormActivate();
  return QDialog::event(e);
}

void TExitForm::closeEvent(QCloseEvent* e) {
  e->ignore();
}

void TExitForm::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}
