#pragma once
// The setup dialog: server name and address, the corner of the status window and the check interval.
// Each opening from the status window reloads the fields from the settings file and copies them into the
// working settings; Save writes the file and, when that succeeded, the working settings.
#include <QDialog>

#include "Settings.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TPanel;
class TSpinEdit;
class TFieldFilter;

class TSetupfrm : public QDialog {
  Q_OBJECT
 public:
  explicit TSetupfrm(QWidget* parent = nullptr);
  ~TSetupfrm() override;

  // Set by the status window just before it shows the dialog: the next activation reloads the fields.
  bool ReloadOnActivate = false;
  // The corner chosen in the dialog: 1 top left, 2 top right, 3 bottom left, 4 bottom right.
  qint16 DialogLocation = 4;

  void FormActivate();
  void TLButtonClick() { DialogLocation = 1; }
  void TRButtonClick() { DialogLocation = 2; }
  void BLButtonClick() { DialogLocation = 3; }
  void BRButtonClick() { DialogLocation = 4; }
  void SaveButtonClick();
  void AboutButtonClick();
  void HelpButtonClick();

  TPanel* Panel1;
  TPanel* Panel2;
  TPanel* Panel3;
  TPanel* Panel4;
  TPanel* Panel5;
  TPanel* Panel6;
  QRadioButton* TLButton;
  QRadioButton* TRButton;
  QRadioButton* BLButton;
  QRadioButton* BRButton;
  QLineEdit* ServerEdit;
  QLineEdit* IPAddrEdit;
  TSpinEdit* HowOftenSpin;
  QPushButton* SaveButton;
  QPushButton* AboutButton;
  QPushButton* HelpButton;
  QPushButton* ExitButton;

 public slots:
  // Closing by the window manager or Escape ends the dialog with modal result 2.
  void reject() override { done(2); }

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  // In the corner group only the checked button is a tab stop.
  void UpdateCornerTabStop();
  TFieldFilter* addressFilter_ = nullptr;
};

extern TSetupfrm* Setupfrm;  // set by its constructor

// The failure box of a refused write: "Unable to write to <path>.", then on a second line the cause (when
// known), stop icon, caption "Tocsin". Save and the menu's toggles share it.
void ShowUnableToWrite(QWidget* parent, const QString& path = IniPath(), const QString& cause = {});
