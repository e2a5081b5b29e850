#pragma once
// Window facilities shared by both programs: the stay-on-top switch.

class QWidget;

// Switches stay-on-top on a window without hiding it or losing its position and size.
void SetTopmost(QWidget* window, bool on);
