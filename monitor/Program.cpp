#include "Program.h"

#include <QGuiApplication>
#include <QPalette>
#include <cstdio>
#include <memory>

#include "About.h"
#include "Config.h"
#include "HelpViewer.h"
#include "Instance.h"
#include "Main.h"
#include "Pictures.h"
#include "Settings.h"
#include "Uninstall.h"
#include "Wsock.h"
#include "application.h"
#include "cmdline.h"
#include "windowclass.h"
#include "workspaces.h"

// The menu item that the installer makes names this window class (StartupWMClass).
TOCSIN_WINDOW_CLASS_NOTE(TOCSIN_APP_ID);

std::optional<int> TocsinCommandLine(int argc, char** argv, bool& uninstall) {
  const cmdline::Program program{
      QStringLiteral("tocsin"),
      QStringLiteral(TOCSIN_VERSION),
      QStringLiteral("Watches one server and shows with a face whether it answers."),
      {{.name = QStringLiteral("uninstall"),
        .description = QStringLiteral("Remove this installation of Tocsin.")},
       {.name = QStringLiteral("config"),
        .description = QStringLiteral("Watch the server of this settings file."),
        .argument = QStringLiteral("FILE"),
        .check = [](const QString& value) -> std::optional<QString> {
          QString error;
          if (ConfigOptionPath(value, &error)) return std::nullopt;
          return QStringLiteral("option '--config': %1").arg(error);
        }}}};
  cmdline::Result parsed;
  const auto rc = cmdline::Start(program, argc, argv, &parsed);
  uninstall = parsed.set.contains(QStringLiteral("uninstall"));
  // Made absolute now: a later change of the working directory must not change the file.
  if (!rc && parsed.values.contains(QStringLiteral("config")))
    SetIniPath(*ConfigOptionPath(parsed.values.value(QStringLiteral("config")), nullptr));
  return rc;
}

// The id names the window's class (WM_CLASS, Wayland's app id), so a dock matches it to the desktop entry.
static void SetApplicationId() {
  QCoreApplication::setApplicationName(QString::fromLatin1(kTocsinAppId));
  QGuiApplication::setDesktopFileName(QString::fromLatin1(kTocsinAppId));
}

int RunTocsin(int& argc, char** argv, const std::function<void()>& started) {
  // A window this small gains nothing from X shared-memory images, while their backing store makes a round
  // trip to the server at every flush: an extra wakeup at each repaint of the face. The user's own setting
  // of the variable stands.
  if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
  // Qt takes these from the environment as it starts; a second start hands them to the running monitor.
  const QByteArray startupId = qgetenv("DESKTOP_STARTUP_ID");
  const QByteArray activationToken = qgetenv("XDG_ACTIVATION_TOKEN");
  // One monitor per settings file: a second start activates the running one and ends, without a window or
  // a connection to the display.
  TInstance instance(IniPath());
  if (instance.TakeLock() == TInstance::Claim::Running) {
    if (!instance.ActivateRunning(startupId, activationToken))
      std::fprintf(stderr, "tocsin: a monitor of %s runs already\n", qPrintable(IniPath()));
    return 0;
  }
  TApplication app(argc, argv);
  PrefetchWorkspaces();
  cmdline::EndStartup(QGuiApplication::platformName());
  SetApplicationId();
  app.setTitle(QStringLiteral("Tocsin"));
  SetHelpFile(QStringLiteral("Tocsin.hlp"));
  app.setWindowIcon(ProgramIcon());
  // The classic button face, which the faces' tiles share.
  QPalette pal(QColor(0xC0, 0xC0, 0xC0));
  pal.setColor(QPalette::Light, Qt::white);
  pal.setColor(QPalette::Dark, QColor(0x80, 0x80, 0x80));
  pal.setColor(QPalette::Mid, QColor(0xA0, 0xA0, 0xA0));
  app.setPalette(pal);

  TPingForm pingForm;
  instance.Start(pingForm.Place(), MonitorSettings.ScreenLocation, pingForm.width());
  pingForm.setInstance(&instance);
  TNoForm noForm;
  // The setup dialog and the About box follow in the first turn of the loop, once the status window has
  // painted: building their controls takes longer than the rest of the start-up together.
  std::unique_ptr<TSetupfrm> setupfrm;
  std::unique_ptr<TAboutBox> aboutBox;
  const bool wayland = QGuiApplication::platformName() == QLatin1String("wayland");
  pingForm.setAfterFirstPaint([&] {
    setupfrm = std::make_unique<TSetupfrm>(&pingForm);
    aboutBox = std::make_unique<TAboutBox>(setupfrm.get());
    pingForm.FormsCreated();
    // After the first paint: connecting to the bus would delay it.
    if (wayland) pingForm.ShowInTray();
  });

  if (wayland) {
    std::fputs(
        "tocsin: on Wayland the compositor decides where the window stands and whether it stays on top\n",
        stderr);
  }
  pingForm.show();
  // A window that is never activated checks all the same, a second after this first show.
  pingForm.activateWindow();
  if (started) started();
  const int rc = app.exec();
  CloseHelpViewer();
  return rc;
}

int RunUninstall(int& argc, char** argv) {
  TApplication app(argc, argv);
  cmdline::EndStartup(QGuiApplication::platformName());
  SetApplicationId();
  app.setTitle(QStringLiteral("Tocsin"));
  app.setWindowIcon(ProgramIcon());
  return UninstallProgram(QCoreApplication::applicationFilePath());
}
