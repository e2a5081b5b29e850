#include "Pages.h"

#include <QDialog>
#include <QPixmap>

#include "Screen.h"

static void initResourcesOnce() {
  Q_INIT_RESOURCE(installer);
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
