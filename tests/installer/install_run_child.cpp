// install_run_child: the installer's forms offscreen, set up once; then for each line "MEDIA\tTARGET\tGROUP"
// on standard input, the install run into TARGET from MEDIA under GROUP, as the options page's Next does, in
// a forked process (fork_server.h); exit status 0 when the run succeeded. A message box is answered at once
// (its text goes to standard error).
#include <QApplication>
#include <cstdio>

#include "Exitset.h"
#include "Install.h"
#include "Main.h"
#include "Welcome.h"
#include "fork_server.h"
#include "messagebox.h"
#include "progman.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");  // no bus thread that a forked job would lack
  QApplication app(argc, argv);
  msgbox::SetHook([](const msgbox::Shown& s) {
    std::fprintf(stderr, "box: %s\n", qPrintable(s.text));
    return QMessageBox::Ok;
  });
  RegisterProgManServer();
  TSetupForm setup;
  new TWelcomeForm(&setup);
  new TInstallForm(&setup);
  new TExitForm(&setup);
  return ServeForked([](const QStringList& args) {
    if (args.size() != 3) return 2;
    InstallForm->SourceDir = args[0] + "/";
    InstallForm->DirName->setText(args[1]);
    InstallForm->GroupsComboBox->setCurrentText(args[2]);
    InstallForm->InstallButtonClick();
    return InstallForm->result() == 1 ? 0 : 1;
  });
}
