#pragma once
// Window facilities shared by both programs: the stay-on-top switch and the frame an X window manager
// puts around a window.
#include <QMargins>
#include <optional>

class QWidget;
class QWindow;

// Switches stay-on-top on a window without hiding it or losing its position and size.
void SetTopmost(QWidget* window, bool on);

// The frame that an X window manager will put around window, asked for before the window is mapped
// (_NET_REQUEST_FRAME_EXTENTS). nullopt without X, or when the window manager does not answer in time.
std::optional<QMargins> RequestFrameExtents(QWindow* window);
