#include "Program.h"

int main(int argc, char** argv) {
  return RunTocsin(argc, argv);
}
