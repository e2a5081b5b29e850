// The monitor's own start-up, with the first paint of its status window reported as the baseline does.
#include "Main.h"
#include "Program.h"
#include "first_paint.h"

int main(int argc, char** argv) {
  return RunTocsin(argc, argv, [] { ReportFirstPaint(PingForm); });
}
