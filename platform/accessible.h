#pragma once
// Accessibility of both programs through Qt's AT-SPI bridge. Widgets that paint themselves are unnamed
// "filler" objects to the bridge unless they are given a role and a name; this Qt sends no event when a
// widget's accessible name changes, so a screen reader would never hear of it.
#include <QAccessible>
#include <QString>

class QWidget;

namespace a11y {

// Installs the interface factory that gives the widgets marked by setRole their role (once; the
// application object does it).
void install();

// The role the bridge reports for w; call before w is first queried (in its constructor). A combo box with
// a role reports its accessible name as its name (the bridge reports the current text otherwise) and its
// text as its value.
void setRole(QWidget* w, QAccessible::Role role);

// Sets w's accessible name and, when it changed, sends the name-changed event.
void setName(QWidget* w, const QString& name);

// Sets w's accessible description and, when it changed, sends the description-changed event.
void setDescription(QWidget* w, const QString& description);

}  // namespace a11y
