#pragma once
// Keeps a window on every workspace of an X11 desktop: _NET_WM_DESKTOP 0xFFFFFFFF (all desktops) and, where
// the window manager supports it, _NET_WM_STATE_STICKY. Both are set on the window before it is first
// mapped, and sent to the root window as EWMH client messages once it is mapped. On any other platform
// these do nothing.
class QWidget;

// Sends the requests whose answers the two below need, so that they are in when the window is first shown
// and nothing on the way to its first frame waits for the server. Call once the application object exists.
void PrefetchWorkspaces();

// Call before the window is first shown: sets the properties now and sends the messages after the map.
void ShowOnAllWorkspaces(QWidget* window);

// Sends the messages again (for instance after a change of the stay-on-top state), if the window is mapped.
void SendOnAllWorkspaces(QWidget* window);

// Raises and activates a window for a launch that reached it (a second start of the program). On X11,
// startupId (DESKTOP_STARTUP_ID of that launch, may be empty) gives the activation the launch's time, so a
// window manager that prevents focus stealing allows it, and ends the launch's feedback ("remove" message
// of the startup notification specification). Elsewhere the window asks the platform to activate it.
class QByteArray;
void ActivateWithStartupId(QWidget* window, const QByteArray& startupId);
