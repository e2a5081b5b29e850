#pragma once
// Accessibility of both programs through Qt's AT-SPI bridge. Widgets that paint themselves are unnamed
// "filler" objects to the bridge unless they are given a role and a name; this Qt sends no event when a
// widget's accessible name changes, so a screen reader would never hear of it.
#include <QAccessible>
#include <QComboBox>
#include <QString>
#include <QWidget>

namespace a11y {

// Installs the interface factory that gives the widgets marked by setRole their role (once; the
// application object does it).
void Install();

// The role the bridge reports for w, when w's class is one of ours (Qt's own interfaces take precedence
// for Qt's classes); call before w is first queried, in its constructor.
void SetRole(QWidget* w, QAccessible::Role role);

// Sets w's accessible name and, when it changed, sends the name-changed event.
void SetName(QWidget* w, const QString& name);

// Sets w's accessible description and, when it changed, sends the description-changed event.
void SetDescription(QWidget* w, const QString& description);

}  // namespace a11y

// An object that a screen reader speaks by itself, whatever has the focus: a notification, which Orca
// speaks each time it is shown. It has no size and paints nothing. (Qt 6.4 sends no announcements, and
// Orca speaks a name change only once for an object that is not focused.)
class Announcer : public QWidget {
  Q_OBJECT
 public:
  explicit Announcer(QWidget* parent);
  // Has text spoken: the object's name becomes text and it is shown anew.
  void Announce(const QString& text);
};

// A combo box that assistive technology knows by its accessible name, as its label reads; on Linux the bridge
// names a QComboBox after its current text. Its text is its value.
class NamedComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit NamedComboBox(QWidget* parent = nullptr);
};
