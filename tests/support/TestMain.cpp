// main() of every GoogleTest binary: widget tests need an application object; they run offscreen, in an
// environment of the tests' own (support::TestEnvironment) whatever the machine or the desktop session has.
#include <gtest/gtest.h>

#include <QApplication>

#include "application.h"
#include "support.h"

int main(int argc, char** argv) {
  const support::TestEnvironment environment;
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  TApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
