#pragma once
// What the installer's pages share: the page contract (modal results), the window icon and the page fonts.
#include <QIcon>

class QDialog;

// Modal results of the pages.
enum TPageResult : int { mrNext = 1, mrCancel = 2, mrBack = 5 };

// Registers the pictures of the installer's resource file (it lives in a static library); call before
// loading any of them.
void InitSetupResources();

// The program icon, the window icon of every form.
QIcon SetupIcon();

// Dialog frame of a page (title bar; closeButton: the system menu's close) and the common settings:
// the fixed client size, the icon and "MS Sans Serif" 11 as default font.
void PreparePage(QDialog* page, bool closeButton);
