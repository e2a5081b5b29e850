#pragma once
// The Qt platform a program runs on, chosen from the desktop session before the application object exists.
//
// On a desktop that offers both X11 and Wayland, the programs run on X11 (XWayland): there a window can be
// placed in a corner and kept on top, which a Wayland compositor does not allow its clients. A choice the
// user made through QT_QPA_PLATFORM is kept.
#include <QByteArray>

namespace session {

struct Variables {
  bool display = false;         // DISPLAY set and not empty
  bool waylandDisplay = false;  // WAYLAND_DISPLAY set and not empty
  bool qpaPlatform = false;     // QT_QPA_PLATFORM set and not empty
};

// The value to give QT_QPA_PLATFORM, or empty to leave it as it is:
//   QT_QPA_PLATFORM set: empty (the user's choice); DISPLAY and WAYLAND_DISPLAY: "xcb;wayland" (X11, or
//   Wayland when the X display cannot be opened); DISPLAY alone: "xcb"; WAYLAND_DISPLAY alone: "wayland";
//   none of them: empty (Qt then reports that it has no display).
QByteArray ChoosePlatform(const Variables& v);

// Reads the environment and sets QT_QPA_PLATFORM as ChoosePlatform says. Call before the QApplication.
void ApplyPlatformChoice();

}  // namespace session
