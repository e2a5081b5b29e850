#include "Pages.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPixmap>

#include "Screen.h"

static void initResourcesOnce() {
  Q_INIT_RESOURCE(installer);
  Q_INIT_RESOURCE(installer_icons);
}

void InitSetupResources() {
  static const bool done = (initResourcesOnce(), true);
  (void)done;
}

QIcon SetupIcon() {
  InitSetupResources();
  return QIcon(QPixmap(":/installer/TocsinIcon.xpm"));
}

void PreparePage(QDialog* page, bool closeButton) {
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (closeButton) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  page->setWindowFlags(flags);
  page->setFixedSize(534, 335);
  page->setWindowIcon(SetupIcon());
  page->setFont(NativeFont("MS Sans Serif", 11));
}

TSetupPage::TSetupPage(QWidget* parent, Escape escape, Closing closing)
    : QDialog(parent), escape_(escape), closing_(closing) {
  InitSetupResources();
}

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
