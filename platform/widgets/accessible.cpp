/*
 * Gives widgets an accessible role and tells assistive technology when their name or description
 * changes. SetRole leaves the role on the widget as a dynamic property; when Qt asks for an
 * interface, the factory reads it back and builds a RoledWidget. Announcer and NamedComboBox set
 * their roles in their constructors, ahead of any query.
 */
#include "accessible.h"

#include <QAccessibleWidget>
#include <QComboBox>
#include <QVariant>
#include <QWidget>

namespace a11y {
namespace {

constexpr char kRoleProperty[] = "tocsinAccessibleRole";

class RoledWidget : public QAccessibleWidget {
 public:
  RoledWidget(QWidget* w, QAccessible::Role role) : QAccessibleWidget(w, role) {}

  QString text(QAccessible::Text t) const override {
    // The combo box's current text is reported as its value, which leaves the name free for the
    // label.
    if (t == QAccessible::Value) {
      if (auto* combo = qobject_cast<QComboBox*>(widget())) return combo->currentText();
    }
    return QAccessibleWidget::text(t);
  }
};

QAccessibleInterface* factory(const QString&, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  const QVariant role = object->property(kRoleProperty);
  // A null result declines the object, so Qt goes on to its other factories.
  if (!role.isValid()) return nullptr;
  return new RoledWidget(static_cast<QWidget*>(object), QAccessible::Role(role.toInt()));
}

}  // namespace

void Install() {
  // The static's initialiser runs once, however often Install is called; the comma expression
  // supplies its value.
  static const bool installed = (QAccessible::installFactory(factory), true);
  Q_UNUSED(installed);
}

void SetRole(QWidget* w, QAccessible::Role role) {
  w->setProperty(kRoleProperty, int(role));
}

void SetName(QWidget* w, const QString& name) {
  if (w->accessibleName() == name) return;
  w->setAccessibleName(name);
  QAccessibleEvent e(w, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&e);
}

void SetDescription(QWidget* w, const QString& description) {
  if (w->accessibleDescription() == description) return;
  w->setAccessibleDescription(description);
  QAccessibleEvent e(w, QAccessible::DescriptionChanged);
  QAccessible::updateAccessibility(&e);
}

}  // namespace a11y

Announcer::Announcer(QWidget* parent) : QWidget(parent) {
  a11y::SetRole(this, QAccessible::Notification);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  setGeometry(0, 0, 0, 0);
  hide();
}

void Announcer::Announce(const QString& text) {
  // Showing a visible widget does nothing, so it is hidden first; the name changes in between, so
  // the new text is in place when it appears.
  hide();
  a11y::SetName(this, text);
  show();
}

NamedComboBox::NamedComboBox(QWidget* parent) : QComboBox(parent) {
  a11y::SetRole(this, QAccessible::ComboBox);
}
