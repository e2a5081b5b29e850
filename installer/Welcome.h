#pragma once
// The welcome page: the first page of the sequence. Next gives 1, Cancel and closing it give 2.
#include "Pages.h"
#include "ui_WelcomeForm.h"

class TWelcomeForm : public TSetupPage, private Ui::WelcomeForm {
  Q_OBJECT
 public:
  explicit TWelcomeForm(QWidget* parent = nullptr);
  ~TWelcomeForm() override;
  // Every activation: stay on top, focus on NextButton.
  void FormActivate() override;

  // The page's controls.
  using Ui::WelcomeForm::BackButton;
  using Ui::WelcomeForm::CancelButton;
  using Ui::WelcomeForm::DeviderPanel;
  using Ui::WelcomeForm::IconImage;
  using Ui::WelcomeForm::Label1;
  using Ui::WelcomeForm::Label2;
  using Ui::WelcomeForm::Label3;
  using Ui::WelcomeForm::Label4;
  using Ui::WelcomeForm::Label5;
  using Ui::WelcomeForm::NextButton;
  using Ui::WelcomeForm::SetupImage;
};

extern TWelcomeForm* WelcomeForm;
