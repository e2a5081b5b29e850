#pragma once
// The monitor's pictures, compiled in: the six faces and the program icon, each drawn at 1, 2 and 3 times.
#include <QIcon>
#include <QPixmap>
#include <QString>

#include "pictures.h"

// The resource names of the faces, in TMood order.
extern const char* const MoodBitmapNames[6];

// The picture of that resource name ("smHappy" ... "smOoh", "TocsinIcon"), found without regard to case;
// null when there is none.
const DrawnPicture* FindPicture(const QString& name);

// The picture resource of that name at 1 time, as drawn; a null pixmap when there is none.
QPixmap LoadBitmap(const QString& name);

// The window icon: the program icon at every size drawn for it, 16 to 96 pixels.
QIcon ProgramIcon();
