#pragma once
// The options page: install kind, space required and available, target directory and program group; its
// Next button is the install run (InstallButtonClick), which ends the page with 1 (installed) or 2 (failed).
// Cancel, Esc and closing the page give 2, Back gives 5.
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "Pages.h"
#include "ProgManConv.h"
#include "installrecord.h"
#include "ui_InstallForm.h"

class TInstallForm : public TSetupPage, private Ui::InstallForm {
  Q_OBJECT
 public:
  explicit TInstallForm(QWidget* parent = nullptr);
  ~TInstallForm() override;

  void FormCreate();
  void FormActivate() override;
  void FullRadioButtonClick();
  void MinRadioButtonClick();
  void DirButtonClick();
  void InstallButtonClick();

  // The page state read by the install run.
  bool FullInstall = true;
  qint32 RequiredKb = 0;
  qint32 AvailableKb = 0;
  QString SourceDir;   // the installer's own directory, ending in "/"
  QString ChooserDir;  // the chooser's start directory and its last result
  QString ItemFile;
  QString ItemTitle;

  // The page's controls.
  using Ui::InstallForm::AvailableEdit;
  using Ui::InstallForm::BackButton;
  using Ui::InstallForm::DirButton;
  using Ui::InstallForm::DirName;
  using Ui::InstallForm::DividerPanel;
  using Ui::InstallForm::ExitButton;
  using Ui::InstallForm::FullRadioButton;
  using Ui::InstallForm::Gauge1;
  using Ui::InstallForm::GroupsComboBox;
  using Ui::InstallForm::Image2;
  using Ui::InstallForm::InstallButton;
  using Ui::InstallForm::Label1;
  using Ui::InstallForm::Label2;
  using Ui::InstallForm::Label3;
  using Ui::InstallForm::Label4;
  using Ui::InstallForm::Label5;
  using Ui::InstallForm::MinRadioButton;
  using Ui::InstallForm::Panel1;
  using Ui::InstallForm::Panel2;
  using Ui::InstallForm::RequiredEdit;
  using Ui::InstallForm::SetupImage;

 private:
  // The information box with message and, on a second line, the cause; then the page ends with Cancel.
  void fail(const QString& message, const atomicfile::Result& cause = {});
  std::unique_ptr<TProgManRegistration> registration_;  // opened when the page is created
};

extern TInstallForm* InstallForm;

// The space a kind of install needs, in Kb (1000 bytes): the stated figure (500 full, 300 minimum), or the
// larger size that the kind's files in sourceDir expand to, rounded up, so the page never asks for less than
// the copy writes. Files that cannot be read count 0.
qint32 KindKb(const QString& sourceDir, bool full, qint32 stated);

// Whether the desktop's launchers can run a program at path: no "%" and no control character.
bool LaunchablePath(const QString& path);

// The initial target directory: $XDG_DATA_HOME/tocsin (by default ~/.local/share/tocsin).
QString InitialTargetDir();

// Copies one file, expanding it when it is compressed: the number of bytes written, or a negative error
// (the source cannot be read, the target cannot be written, or the expansion fails). The copy goes to a
// temporary file beside the target, which replaces the target only when the whole copy succeeded.
// executable: the target is made runnable. cause, when given, receives the cause of an error.
qint32 ExpandCopy(const QString& source, const QString& target, bool executable = false,
                  atomicfile::Result* cause = nullptr);

// The application icon's files in the installer's resources, as paths below hicolor/ ("32x32/apps/ID.png").
QStringList IconFiles();

// Writes IconFiles() into $XDG_DATA_HOME/icons/hicolor/, each atomically, and adds each file to written and
// each directory made for them to createdDirs. Fails, with the cause, at the first file that cannot be
// written.
atomicfile::Result WriteIcons(std::vector<installrecord::File>& written, QStringList& createdDirs);
