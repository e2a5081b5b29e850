#pragma once
// Screen facilities of the installer's forms: the one screen-wide cursor; fonts by their native face names
// and the stay-on-top switch come from the shared window module.
#include <QFont>
#include <QString>
#include <Qt>

#include "fonts.h"
#include "window.h"

class QWidget;

// The screen cursor is one value: the first call sets the override cursor, later calls change it
// (Qt's override cursors would otherwise stack).
void SetScreenCursor(Qt::CursorShape shape);
