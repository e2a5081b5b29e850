/*
 * Reads the command line first, then applies the platform choice before either run.
 */
#include "Program.h"
#include "session.h"

int main(int argc, char** argv) {
  bool uninstall = false;
  if (const auto rc = TocsinCommandLine(argc, argv, uninstall)) return *rc;
  session::ApplyPlatformChoice();
  if (uninstall) return RunUninstall(argc, argv);
  return RunTocsin(argc, argv);
}
