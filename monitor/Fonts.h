#pragma once
// The native face names of the layouts, mapped to installed free faces.
#include <QFont>
#include <QString>

// A font for a native face name ("MS Sans Serif", "System", "Small Fonts", "Braggadocio") at a height in
// pixels.
QFont NativeFont(const QString& face, int pixelHeight, bool bold = false);
