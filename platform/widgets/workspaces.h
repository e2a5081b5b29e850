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
