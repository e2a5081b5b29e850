#pragma once
// Window and screen facilities of the installer's forms: fonts by their native face names, the stay-on-top
// switch and the one screen-wide cursor.
#include <QFont>
#include <QString>
#include <Qt>

class QWidget;

// A font for a native face name at a character height in pixels ("MS Sans Serif" 11, "Britannic Bold" 48).
// The native faces map to installed free faces of similar width, so texts fit the boxes of the layouts.
QFont SetupFont(const QString& face, int pixelHeight, bool bold = false);

// Switches stay-on-top on a window without hiding it or losing its position and size.
void SetTopmost(QWidget* window, bool on);

// The screen cursor is one value: the first call sets the override cursor, later calls change it
// (Qt's override cursors would otherwise stack).
void SetScreenCursor(Qt::CursorShape shape);
