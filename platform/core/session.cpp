#include "session.h"

#include <QtGlobal>

namespace session {

QByteArray ChoosePlatform(const Variables& v) {
  if (v.qpaPlatform) return {};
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
