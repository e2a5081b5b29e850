#include "Program.h"

#include <QIcon>
#include <QPalette>

#include "About.h"
#include "Config.h"
#include "HelpViewer.h"
#include "Main.h"
#include "Wsock.h"
#include "application.h"

int RunTocsin(int& argc, char** argv, const std::function<void()>& started) {
  TApplication app(argc, argv);
  app.setTitle(QStringLiteral("Tocsin"));
  SetHelpFile(QStringLiteral("Tocsin.hlp"));
  app.setWindowIcon(QIcon(QStringLiteral(":/pictures/TocsinIcon.xpm")));
  // The classic button face, which the faces' tiles share.
  QPalette pal(QColor(0xC0, 0xC0, 0xC0));
  pal.setColor(QPalette::Light, Qt::white);
  pal.setColor(QPalette::Dark, QColor(0x80, 0x80, 0x80));
  pal.setColor(QPalette::Mid, QColor(0xA0, 0xA0, 0xA0));
  app.setPalette(pal);

  TPingForm pingForm;
  TNoForm noForm;
  TSetupfrm setupfrm(&pingForm);
  TAboutBox aboutBox(&setupfrm);

  pingForm.show();
  // A window that never becomes active never checks.
  pingForm.activateWindow();
  if (started) started();
  const int rc = app.exec();
  CloseHelpViewer();
  return rc;
}
