#include "session.h"

#include <QtGlobal>

namespace session {

QByteArray ChoosePlatform(const Variables& v) {
  if (v.qpaPlatform) return {};
  // Qt tries the platforms of a list in turn: a DISPLAY that cannot be opened falls back to Wayland.
  if (v.display && v.waylandDisplay) return "xcb;wayland";
  if (v.display) return "xcb";
  if (v.waylandDisplay) return "wayland";
  return {};
}

void ApplyPlatformChoice() {
  const Variables v{!qEnvironmentVariableIsEmpty("DISPLAY"), !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"),
                    !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")};
  const QByteArray platform = ChoosePlatform(v);
  if (!platform.isEmpty()) qputenv("QT_QPA_PLATFORM", platform);
}

}  // namespace session
