// setup: installs the Tocsin monitor from the directory it runs from.
#include "Main.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <optional>

#include "Exitset.h"
#include "Install.h"
#include "Pages.h"
#include "SingleInstance.h"
#include "Welcome.h"
#include "application.h"
#include "cmdline.h"
#include "messagebox.h"
#include "progman.h"
#include "session.h"

namespace {
std::optional<int> SetupCommandLine(int argc, char** argv) {
  const cmdline::Program program{
      QStringLiteral("setup"),
      QStringLiteral(TOCSIN_VERSION),
      QStringLiteral("Installs the Tocsin monitor from the directory it runs from."),
      {}};
  return cmdline::Start(program, argc, argv);
}
}  // namespace

int main(int argc, char** argv) {
  if (const auto rc = SetupCommandLine(argc, argv)) return *rc;
  session::ApplyPlatformChoice();
  TApplication app(argc, argv);
  cmdline::EndStartup(QGuiApplication::platformName());
  app.setWindowIcon(SetupIcon());
  TInstanceLock lock;
  if (!lock.tryLock()) {
    // Stands in for the application's hidden window: the box stays above the running installer's backdrop
    // and is centred on the screen.
    QWidget owner(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    owner.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    msgbox::Show(&owner, "Setup is Already Active!!", "Setup", msgbox::Icon::None);
    return 0;
  }
  app.setTitle("Setup");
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
