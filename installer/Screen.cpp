#include "Screen.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>
#include <QWindow>

#include "text.h"

QFont SetupFont(const QString& face, int pixelHeight, bool bold) {
  QFont f;
  if (text::sameNoCase(face, "Britannic Bold")) {
    // A heavy, narrow face keeps the title's width close to the original's.
    f.setFamilies({"Britannic Bold", "Nimbus Sans Narrow", "DejaVu Sans Condensed", "DejaVu Sans"});
  } else {
    // "MS Sans Serif", "System", "Small Fonts", "Arial": Helvetica's metrics are nearest.
    f.setFamilies({"Nimbus Sans", "Liberation Sans", "DejaVu Sans"});
  }
  f.setPixelSize(pixelHeight);
  f.setBold(bold);
  return f;
}

void SetTopmost(QWidget* window, bool on) {
  window = window->window();
  const bool now = window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
  if (now == on) return;
  Qt::WindowFlags flags = window->windowFlags();
  flags.setFlag(Qt::WindowStaysOnTopHint, on);
  if (QWindow* handle = window->windowHandle()) {
    // setWindowFlags() would hide a visible window; the native window takes the flag directly.
    window->overrideWindowFlags(flags);
    handle->setFlags(flags);
  } else {
    window->setWindowFlags(flags);
  }
}

void SetScreenCursor(Qt::CursorShape shape) {
  if (QApplication::overrideCursor())
    QApplication::changeOverrideCursor(QCursor(shape));
  else
    QApplication::setOverrideCursor(QCursor(shape));
}
