#pragma once
// The uninstall that the menu item "Uninstall Tocsin" runs (tocsin --uninstall): it removes what the install
// of this program recorded (installrecord.h), after asking, and says what it removed and what it kept.
#include <QString>

// The whole dialogue for the installed program at path: the question (only Cancel while a monitor of this
// program runs), the removal, the final box. 0 when it removed or the user said No; 1 when there is no
// record of path or the user had to cancel. A program that the package manager installed and that has no
// record of its own gets a box saying to remove it with apt, and 1.
int UninstallProgram(const QString& program);
