#pragma once
// Window facilities shared by both programs: fonts by their native face names and the stay-on-top switch.
#include <QFont>
#include <QString>

class QWidget;

// A font for a native face name ("MS Sans Serif", "System", "Small Fonts", "Arial", "Braggadocio",
// "Britannic Bold") at a character height in pixels. The native faces map to installed free faces of similar
// width, so the texts fit the fixed boxes of the layouts.
QFont NativeFont(const QString& face, int pixelHeight, bool bold = false);

// Switches stay-on-top on a window without hiding it or losing its position and size.
void SetTopmost(QWidget* window, bool on);
