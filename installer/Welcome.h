#pragma once
// The welcome page: the first page of the sequence. Next gives 1, Cancel and closing it give 2.
#include <QDialog>

#include "ui_WelcomeForm.h"

class TWelcomeForm : public QDialog, public Ui::WelcomeForm {
  Q_OBJECT
 public:
  explicit TWelcomeForm(QWidget* parent = nullptr);
  ~TWelcomeForm() override;
  // Every activation: stay on top, focus on NextButton.
  void FormActivate();

  void reject() override { done(2); }

 protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
};

extern TWelcomeForm* WelcomeForm;
