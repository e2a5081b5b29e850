#include "Pages.h"

#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>

#include "Screen.h"
#include "pictures.h"

// The XPM files define the arrays; each is named after its file.
#include "DirButton.xpm"
#include "DirButton@2x.xpm"
#include "SetupImage.xpm"
#include "SetupImage@2x.xpm"
#include "TocsinIcon.xpm"
#include "TocsinIcon@2x.xpm"
#include "TocsinIcon@3x.xpm"
#include "icons/tocsin-16.xpm"
#include "icons/tocsin-22.xpm"
#include "icons/tocsin-24.xpm"
#include "icons/tocsin-48.xpm"

QIcon SetupIcon() {
  return PictureIcon({tocsin_16, tocsin_22, tocsin_24, TocsinIcon, tocsin_48, TocsinIcon_2x, TocsinIcon_3x});
}

QIcon DirButtonIcon() {
  QIcon icon;
  // Each drawing holds the normal and the disabled image side by side.
  // At a fractional ratio the folder is scaled here, without filtering: QIcon would smooth it.
  QList<qreal> ratios{1.0, 2.0};
  if (!ratios.contains(qApp->devicePixelRatio())) ratios.append(qApp->devicePixelRatio());
  for (qreal ratio : ratios) {
    const QPixmap both = PictureAt({DirButton, DirButton_2x, nullptr}, ratio);
    const int w = both.width() / 2, h = both.height();
    QPixmap normal = both.copy(0, 0, w, h), disabled = both.copy(w, 0, w, h);
    normal.setDevicePixelRatio(ratio);
    disabled.setDevicePixelRatio(ratio);
    icon.addPixmap(normal, QIcon::Normal);
    icon.addPixmap(disabled, QIcon::Disabled);
  }
  return icon;
}

void PreparePage(QDialog* page, bool closeButton) {
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (closeButton) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  page->setWindowFlags(flags);
  page->setFixedSize(534, 335);
  page->setWindowIcon(SetupIcon());
  page->setFont(NativeFont("MS Sans Serif", 11));
  if (auto* side = page->findChild<QLabel*>("SetupImage"))
    ShowPicture(side, {SetupImage, SetupImage_2x, nullptr, DrawnPicture::Smooth});
  // The program icon is IconImage on the welcome and exit pages, Image2 on the options page.
  for (const char* name : {"IconImage", "Image2"})
    if (auto* icon = page->findChild<QLabel*>(name))
      ShowPicture(icon, {TocsinIcon, TocsinIcon_2x, TocsinIcon_3x});
}

TSetupPage::TSetupPage(QWidget* parent, Escape escape, Closing closing)
    : QDialog(parent), escape_(escape), closing_(closing) {}

void TSetupPage::reject() {
  if (closing_ == Closing::Cancels) done(mrCancel);
}

bool TSetupPage::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) FormActivate();
  return QDialog::event(e);
}

void TSetupPage::closeEvent(QCloseEvent* e) {
  if (closing_ == Closing::Ignored)
    e->ignore();
  else
    QDialog::closeEvent(e);
}

void TSetupPage::keyPressEvent(QKeyEvent* e) {
  if (escape_ == Escape::Ignored && e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}
