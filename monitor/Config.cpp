#include "Config.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QValidator>

#include "About.h"
#include "HelpViewer.h"
#include "Panel.h"
#include "Settings.h"
#include "SpinEdit.h"
#include "text.h"
#include "ui_Setupfrm.h"
#include "fonts.h"
#include "window.h"
#include "messagebox.h"

TSetupfrm* Setupfrm = nullptr;

namespace {

// Limits what is typed to a number of characters, like a native edit's text limit: a longer text set by
// the program (a stored address) is kept whole, where QLineEdit::setMaxLength would cut it.
class TypedLengthLimit : public QValidator {
 public:
  TypedLengthLimit(int max, QObject* parent) : QValidator(parent), max_(max) {}
  State validate(QString& input, int&) const override { return input.size() <= max_ ? Acceptable : Invalid; }

 private:
  int max_;
};

}  // namespace

TSetupfrm::TSetupfrm(QWidget* parent) : QDialog(parent) {
  Setupfrm = this;
  Ui::Setupfrm ui;
  ui.setupUi(this);
  Panel1 = ui.Panel1;
  Panel2 = ui.Panel2;
  Panel3 = ui.Panel3;
  Panel4 = ui.Panel4;
  Panel5 = ui.Panel5;
  Panel6 = ui.Panel6;
  TLButton = ui.TLButton;
  TRButton = ui.TRButton;
  BLButton = ui.BLButton;
  BRButton = ui.BRButton;
  ServerEdit = ui.ServerEdit;
  IPAddrEdit = ui.IPAddrEdit;
  HowOftenSpin = ui.HowOftenSpin;
  SaveButton = ui.SaveButton;
  AboutButton = ui.AboutButton;
  HelpButton = ui.HelpButton;
  ExitButton = ui.ExitButton;

  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(336, 186);
  // The status window stays blocked while the dialog is open; the help window, a window of its own, does not.
  setWindowModality(Qt::WindowModal);
  setFont(NativeFont(QStringLiteral("MS Sans Serif"), 13));
  Panel1->setFont(NativeFont(QStringLiteral("MS Sans Serif"), 13, true));
  ui.Label1->setFont(NativeFont(QStringLiteral("MS Sans Serif"), 11, true));
  ui.Label2->setFont(NativeFont(QStringLiteral("MS Sans Serif"), 11, true));
  if (QScreen* s = screen()) move(s->geometry().center() - rect().center());
  IPAddrEdit->setValidator(new TypedLengthLimit(15, IPAddrEdit));

  connect(TLButton, &QRadioButton::clicked, this, &TSetupfrm::TLButtonClick);
  connect(TRButton, &QRadioButton::clicked, this, &TSetupfrm::TRButtonClick);
  connect(BLButton, &QRadioButton::clicked, this, &TSetupfrm::BLButtonClick);
  connect(BRButton, &QRadioButton::clicked, this, &TSetupfrm::BRButtonClick);
  connect(SaveButton, &QPushButton::clicked, this, &TSetupfrm::SaveButtonClick);
  connect(AboutButton, &QPushButton::clicked, this, &TSetupfrm::AboutButtonClick);
  connect(HelpButton, &QPushButton::clicked, this, &TSetupfrm::HelpButtonClick);
  connect(ExitButton, &QPushButton::clicked, this, [this] { done(1); });
}

TSetupfrm::~TSetupfrm() {
  if (Setupfrm == this) Setupfrm = nullptr;
}

bool TSetupfrm::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) FormActivate();
  return QDialog::event(e);
}

void TSetupfrm::FormActivate() {
  if (!ReloadOnActivate) return;
  ReloadOnActivate = false;
  const DialogSettings d = ReadDialogSettings();
  IPAddrEdit->setText(d.address);
  ServerEdit->setText(d.name);
  DialogLocation = d.corner;
  HowOftenSpin->setValue(d.interval);
  QRadioButton* const corners[4] = {TLButton, TRButton, BLButton, BRButton};
  for (QRadioButton* b : corners) {
    // A checked auto-exclusive button refuses to be unchecked on its own.
    b->setAutoExclusive(false);
    b->setChecked(false);
    b->setAutoExclusive(true);
  }
  if (DialogLocation >= 1 && DialogLocation <= 4) corners[DialogLocation - 1]->setChecked(true);
  MonitorSettings.ServerAddress = text::cut(IPAddrEdit->text());
  MonitorSettings.ServerNameText = text::cut(ServerEdit->text());
  MonitorSettings.Frequency = qint16(HowOftenSpin->Value());
  MonitorSettings.ScreenLocation = DialogLocation;
}

void TSetupfrm::SaveButtonClick() {
  IPAddrEdit->setText(ApplyBlankAddressRule(IPAddrEdit->text()));
  const QString address = IPAddrEdit->text();
  const QString name = ServerEdit->text();
  const qint32 interval = HowOftenSpin->Value();  // as typed, when the field still has the focus
  if (!WriteSettings(address, name, DialogLocation, interval)) {
    ShowUnableToWrite(this);
    return;
  }
  MonitorSettings.ServerAddress = text::cut(address);
  MonitorSettings.ServerNameText = text::cut(name);
  MonitorSettings.Frequency = qint16(interval);  // the low 16 bits; the status window clamps
  MonitorSettings.ScreenLocation = DialogLocation;
}

void TSetupfrm::AboutButtonClick() {
  AboutBox->exec();
}

void TSetupfrm::HelpButtonClick() {
  SetHelpFile(QStringLiteral("Tocsin.hlp"));
  ShowHelpContents(this);
}

void ShowUnableToWrite(QWidget* parent) {
  msgbox::show(parent, QStringLiteral("Unable to write to %1.").arg(IniPath()), QStringLiteral("Tocsin"),
               msgbox::Icon::Critical);
}
