// setup: installs the Tocsin monitor from the directory it runs from.
#include "Main.h"

#include <QWidget>

#include "Exitset.h"
#include "Install.h"
#include "Pages.h"
#include "SingleInstance.h"
#include "Welcome.h"
#include "application.h"
#include "messagebox.h"
#include "progman.h"

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  TInstanceLock lock;
  if (!lock.tryLock()) {
    // Stands in for the application's hidden window, so the box stays above the running installer.
    QWidget owner(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    msgbox::show(&owner, "Setup is Already Active!!", "Setup", msgbox::Icon::None);
    return 0;
  }
  app.setTitle("Setup");
  app.setWindowIcon(SetupIcon());
  RegisterProgManServer();

  auto* setupForm = new TSetupForm;
  new TWelcomeForm(setupForm);
  new TInstallForm(setupForm);
  new TExitForm(setupForm);
  setupForm->showMaximized();
  app.exec();
  delete setupForm;
  return 0;
}
