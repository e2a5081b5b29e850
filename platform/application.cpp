/*
 * Passes events through one try block, so that an exception from a handler becomes an error box
 * and the event counts as not handled.
 */
#include "application.h"

#include <exception>

#include "messagebox.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    msgbox::show(activeWindow(), QString::fromUtf8(e.what()) + ".", title_, msgbox::Icon::Critical);
  } catch (...) {
    msgbox::show(activeWindow(), QStringLiteral("Unknown error."), title_, msgbox::Icon::Critical);
  }
  return false;
}
