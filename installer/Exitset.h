#pragma once
// The exit page: shows the outcome prepared by the sequence. Exit gives 1, Back 5. It has no close button
// and ignores close requests, so it ends only by its buttons.
#include "Pages.h"
#include "ui_ExitForm.h"

class TExitForm : public TSetupPage, private Ui::ExitForm {
  Q_OBJECT
 public:
  explicit TExitForm(QWidget* parent = nullptr);
  ~TExitForm() override;
  // Every activation: stay on top, focus on ExitButton.
  void FormActivate() override;

  // The page's controls.
  using Ui::ExitForm::BackButton;
  using Ui::ExitForm::DeviderPanel;
  using Ui::ExitForm::ErrorLabel;
  using Ui::ExitForm::ExitButton;
  using Ui::ExitForm::ExitLabel;
  using Ui::ExitForm::IconImage;
  using Ui::ExitForm::MessageLabel;
  using Ui::ExitForm::SetupImage;
};

extern TExitForm* ExitForm;
