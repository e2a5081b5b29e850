#include "Program.h"
#include "session.h"

int main(int argc, char** argv) {
  session::ApplyPlatformChoice();
  return RunTocsin(argc, argv);
}
