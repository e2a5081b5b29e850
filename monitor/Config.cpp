#include "Config.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QValidator>
#include <algorithm>

#include "About.h"
#include "HelpViewer.h"
#include "Panel.h"
#include "Settings.h"
#include "SpinEdit.h"
#include "fonts.h"
#include "messagebox.h"
#include "text.h"
#include "ui_Setupfrm.h"
#include "window.h"

TSetupfrm* Setupfrm = nullptr;

// What a one-line field takes, from the keyboard, the clipboard or the program alike: no control character
// (CR, LF and tab become a space, any other is dropped) and at most `limit` characters (code points). What
// goes past the limit is cut from the end of the text just inserted (before the cursor), never inside a
// surrogate pair, as a native edit's text limit cuts a paste.
class TFieldFilter : public QValidator {
 public:
  TFieldFilter(int limit, QObject* parent) : QValidator(parent), limit_(limit) {}
  void setLimit(int limit) { limit_ = limit; }

  State validate(QString& input, int& pos) const override {
    bool control = false;
    for (QChar c : input) control = control || c.category() == QChar::Other_Control;
    if (control) {
      QString out;
      out.reserve(input.size());
      int newPos = pos;
      for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        if (c.category() != QChar::Other_Control)
          out.append(c);
        else if (c == u'\r' || c == u'\n' || c == u'\t')
          out.append(u' ');
        else if (i < pos)
          --newPos;
      }
      input = out;
      pos = newPos;
    }
    int excess = text::CodePointCount(input) - limit_;
    if (excess > 0) {
      int from = qBound(0, pos, int(input.size()));
      int to = from;
      while (excess > 0 && from > 0) {
        from -=
            from >= 2 && input.at(from - 1).isLowSurrogate() && input.at(from - 2).isHighSurrogate() ? 2 : 1;
        --excess;
      }
      input.remove(from, to - from);
      pos = from;
      if (excess > 0) input = text::Cut(input, limit_);  // nothing left before the cursor to cut
    }
    return Acceptable;
  }

 private:
  int limit_;
};

namespace {

// A value read from the file as a field shows it: each control character a space.
QString asField(QString value) {
  for (QChar& c : value)
    if (c.category() == QChar::Other_Control) c = u' ';
  return value;
}

constexpr int kNameLimit = 255;
constexpr int kAddressLimit = 15;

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
  ServerEdit->setMaxLength(32767);  // the filter counts characters, not UTF-16 units
  ServerEdit->setValidator(new TFieldFilter(kNameLimit, ServerEdit));
  // The address takes 15 typed characters; a longer stored address is kept whole (FormActivate).
  addressFilter_ = new TFieldFilter(kAddressLimit, IPAddrEdit);
  IPAddrEdit->setValidator(addressFilter_);

  for (QPushButton* b : {SaveButton, AboutButton, HelpButton, ExitButton}) b->installEventFilter(this);
  for (QRadioButton* b : {TLButton, TRButton, BLButton, BRButton}) {
    b->installEventFilter(this);
    connect(b, &QRadioButton::toggled, this, &TSetupfrm::UpdateCornerTabStop);
  }
  UpdateCornerTabStop();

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

bool TSetupfrm::eventFilter(QObject* o, QEvent* e) {
  if (e->type() != QEvent::KeyPress) return QDialog::eventFilter(o, e);
  const auto* k = static_cast<QKeyEvent*>(e);
  const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
  // As on the platform the dialog comes from, Enter presses the focused button (none is a default button,
  // so Enter in a field still does nothing).
  if (auto* b = qobject_cast<QPushButton*>(o);
      b && mods == Qt::NoModifier && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
    b->click();
    return true;
  }
  // The arrow keys move the focus and the check together through the corner group, in its order, round.
  QRadioButton* const corners[4] = {TLButton, TRButton, BLButton, BRButton};
  const auto* at = std::find(std::begin(corners), std::end(corners), o);
  if (at != std::end(corners) && mods == Qt::NoModifier) {
    int step = 0;
    if (k->key() == Qt::Key_Right || k->key() == Qt::Key_Down) step = 1;
    if (k->key() == Qt::Key_Left || k->key() == Qt::Key_Up) step = 3;
    if (step) {
      QRadioButton* next = corners[(at - std::begin(corners) + step) % 4];
      next->setFocus(step == 1 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      next->click();
      return true;
    }
  }
  return QDialog::eventFilter(o, e);
}

void TSetupfrm::UpdateCornerTabStop() {
  QRadioButton* const corners[4] = {TLButton, TRButton, BLButton, BRButton};
  const bool any =
      std::any_of(std::begin(corners), std::end(corners), [](auto* b) { return b->isChecked(); });
  for (QRadioButton* b : corners) {
    const bool stop = any ? b->isChecked() : b == TLButton;
    b->setFocusPolicy(stop ? Qt::StrongFocus : Qt::ClickFocus);
  }
}

// The dialog is never left minimised, nor the status window with it: the window manager is asked not to
// offer it, and where one minimises the dialog anyway both come back at once.
void TSetupfrm::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  if (e->type() != QEvent::WindowStateChange || !(windowState() & Qt::WindowMinimized)) return;
  if (QWidget* owner = parentWidget(); owner && owner->isMinimized())
    owner->setWindowState(owner->windowState() & ~Qt::WindowMinimized);
  setWindowState(windowState() & ~Qt::WindowMinimized);
  activateWindow();
}

void TSetupfrm::FormActivate() {
  if (!ReloadOnActivate) return;
  ReloadOnActivate = false;
  const DialogSettings d = ReadDialogSettings();
  const QString address = asField(d.address);
  addressFilter_->setLimit(qMax(kAddressLimit, text::CodePointCount(address)));
  IPAddrEdit->setText(address);
  ServerEdit->setText(asField(d.name));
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
  MonitorSettings.ServerAddress = text::Cut(IPAddrEdit->text());
  MonitorSettings.ServerNameText = text::Cut(ServerEdit->text());
  MonitorSettings.Frequency = qint16(HowOftenSpin->Value());
  MonitorSettings.ScreenLocation = DialogLocation;
}

void TSetupfrm::SaveButtonClick() {
  IPAddrEdit->setText(ApplyBlankAddressRule(IPAddrEdit->text()));
  const QString address = IPAddrEdit->text();
  const QString name = ServerEdit->text();
  const qint32 interval = HowOftenSpin->Value();  // as typed, when the field still has the focus
  const atomicfile::Result written = WriteSettings(address, name, DialogLocation, interval);
  if (!written.ok()) {
    ShowUnableToWrite(this, IniPath(), atomicfile::MessageOf(written));
    return;
  }
  MonitorSettings.ServerAddress = text::Cut(address);
  MonitorSettings.ServerNameText = text::Cut(name);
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

void ShowUnableToWrite(QWidget* parent, const QString& path, const QString& cause) {
  QString text = QStringLiteral("Unable to write to %1.").arg(path);
  if (!cause.isEmpty()) text += QStringLiteral("\n") + cause;
  msgbox::Show(parent, text, QStringLiteral("Tocsin"), msgbox::Icon::Critical);
}
