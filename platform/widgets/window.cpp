#include "window.h"

#include <QWidget>
#include <QWindow>

void SetTopmost(QWidget* window, bool on) {
  window = window->window();
  Qt::WindowFlags flags = window->windowFlags();
  if (flags.testFlag(Qt::WindowStaysOnTopHint) == on) return;
  flags.setFlag(Qt::WindowStaysOnTopHint, on);
  if (QWindow* handle = window->windowHandle()) {
    // setWindowFlags() would hide a visible window and create it anew; the native window takes the flag.
    window->overrideWindowFlags(flags);
    handle->setFlags(flags);
  } else {
    window->setWindowFlags(flags);
  }
}
