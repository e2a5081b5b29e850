#pragma once
// The one message-box wrapper of both programs. Tests install a hook that answers instead of a person.
#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

namespace msgbox {

enum class Icon { None, Information, Question, Warning, Critical };

struct Shown {
  QString text;
  QString caption;
  Icon icon = Icon::None;
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  QWidget* parent = nullptr;
  QString details;  // behind the box's Show Details button; empty for none
};

// Shows a modal box and returns the button pressed (Escape or closing gives the box's escape button).
QMessageBox::StandardButton Show(QWidget* parent, const QString& text, const QString& caption, Icon icon,
                                 QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                 const QString& details = {});

// When a hook is set, Show() calls it instead of opening a box and returns its answer.
using Hook = std::function<QMessageBox::StandardButton(const Shown&)>;
void SetHook(Hook hook);

}  // namespace msgbox
