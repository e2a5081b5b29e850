#pragma once
// What the installer's pages share: the page contract (modal results), the window icon and the page fonts.
#include <QIcon>

class QDialog;

// Modal results of the pages.
enum TPageResult : int { mrNext = 1, mrCancel = 2, mrBack = 5 };

// The program icon, the window icon of every form, at every size drawn for it.
QIcon SetupIcon();

// The Directory button's folder, normal and disabled, at 1 and 2 times.
QIcon DirButtonIcon();

// Dialog frame of a page (title bar; closeButton: the system menu's close) and the common settings:
// the fixed client size, the icon, "MS Sans Serif" 11 as default font, and the side picture and program
// icon of its SetupImage, IconImage or Image2 label.
void PreparePage(QDialog* page, bool closeButton);
