#pragma once
// Fonts by the native face names of the layouts, drawn with installed free faces: the one table of stand-ins
// for both programs.
//
// "MS Sans Serif", "System", "Small Fonts" and "Arial" are drawn with a sans face of Helvetica's metrics,
// "Britannic Bold" with a narrow heavy display face, "Braggadocio" with a geometric bold face. Names are
// matched without regard to case; any other name stands for itself.
#include <QFont>
#include <QString>

// The family drawn for a native face name: the first of its stand-ins that is installed (its first when
// none is), or the name itself when it has no stand-ins. A family that fontconfig has from several foundries
// (Nimbus Sans as OpenType and as Type 1) is named with the foundry of fontconfig's own match, in Qt's
// "Family [Foundry]" form, so only that face is opened.
QString StandInFace(const QString& nativeFace);

// A font for a native face name at a character height in pixels. Braggadocio's stand-in is always bold.
QFont NativeFont(const QString& nativeFace, int pixelHeight, bool bold = false);
