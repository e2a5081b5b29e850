/*
 * Builds a fixed-size, window-modal dialog showing the program's version, a short description and
 * the settings file in use. The constructor does all the work once, so the path shown is the one
 * IniPath() gave at that moment. It also publishes the box in the global AboutBox, through which
 * the setup dialog opens it, so a box must be built before that. OK ends it with result 1,
 * reject() with 2.
 */
#include "About.h"

#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScreen>

#include "Panel.h"
#include "Settings.h"
#include "Smiley.h"
#include "accessible.h"
#include "fonts.h"
#include "ui_AboutBox.h"
#include "window.h"

TAboutBox* AboutBox = nullptr;

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  AboutBox = this;
  Ui::AboutBox ui;
  ui.setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(298, 206);
  // Needs the fixed size set above: rect().center() is then (148, 102), so a 1920 x 1080 screen at
  // the origin, centre (959, 539), puts the corner at (811, 437).
  if (QScreen* s = screen()) move(s->geometry().center() - rect().center());
  setWindowModality(Qt::WindowModal);
  // As Qt's own about boxes: an alert, whose every label a screen reader reads when it opens (a dialog's
  // labels of fewer than three words it skips).
  a11y::SetRole(this, QAccessible::AlertMessage);

  // The form is black; it shows in the gaps round the panel and the button.
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);
  setAutoFillBackground(true);
  QPalette inner = ui.Panel1->palette();
  // Without this the panel and button would take on the form's black.
  inner.setColor(QPalette::Window, inner.color(QPalette::Button));
  ui.Panel1->setPalette(inner);
  ui.OkButton->setPalette(inner);

  const QFont bold11 = NativeFont(QStringLiteral("MS Sans Serif"), 11, true);
  setFont(NativeFont(QStringLiteral("MS Sans Serif"), 13, true));
  ui.ProductName->setFont(NativeFont(QStringLiteral("Braggadocio"), 27));
  ui.Label4->setFont(NativeFont(QStringLiteral("Small Fonts"), 9, true));
  for (QLabel* l : {ui.Version, ui.Comments, ui.Label1, ui.Label2, ui.Label3}) l->setFont(bold11);
  ui.Label5->setFont(NativeFont(QStringLiteral("Small Fonts"), 9));
  ui.NoticeLabel->setFont(NativeFont(QStringLiteral("Small Fonts"), 9));

  ShowPicture(ui.ProgramIcon, *FindPicture(QStringLiteral("TocsinIcon")));
  ui.Version->setText(QStringLiteral("Version " TOCSIN_VERSION));
  ui.Comments->setText(
      QStringLiteral("Watches one network server.  The face smiles while the server's host answers."));
  ui.Label2->setText(QStringLiteral("Linux edition, built on Qt " QT_VERSION_STR));
  QString ini = IniPath();
  const QString home = QDir::homePath() + QLatin1Char('/');
  // The slash ending home keeps /home/u from matching /home/u2; /home/u/.config/a.ini becomes
  // ~/.config/a.ini.
  if (ini.startsWith(home)) ini = QStringLiteral("~/") + ini.mid(home.size());
  ui.Label3->setText(QFontMetrics(bold11).elidedText(QStringLiteral("Settings: ") + ini, Qt::ElideMiddle,
                                                     ui.Label3->width() - 4));
  ui.Label5->setText(QStringLiteral("Questions? The Help button explains every setting."));
  ui.NoticeLabel->setText(QStringLiteral("Nothing is sent to the server and nothing is logged."));
  connect(ui.OkButton, &QPushButton::clicked, this, [this] { done(1); });
}

TAboutBox::~TAboutBox() {
  // A box built later has taken over the pointer and must keep it.
  if (AboutBox == this) AboutBox = nullptr;
}
