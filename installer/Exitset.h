#pragma once
// The exit page: shows the outcome prepared by the sequence. Exit gives 1, Back 5. It has no close button
// and ignores close requests, so it ends only by its buttons.
#include <QDialog>

#include "ui_ExitForm.h"

class TExitForm : public QDialog, public Ui::ExitForm {
  Q_OBJECT
 public:
  explicit TExitForm(QWidget* parent = nullptr);
  ~TExitForm() override;
  // Every activation: stay on top, focus on ExitButton.
  void FormActivate();

  void reject() override {}

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
};

extern TExitForm* ExitForm;
