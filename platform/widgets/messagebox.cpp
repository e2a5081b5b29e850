/*
 * Shows message boxes through one function that a stored hook can replace. Show asks the hook
 * first and, when there is none, builds a QMessageBox and blocks in exec() until it is closed.
 */
#include "messagebox.h"

#include <QWidget>

namespace msgbox {
namespace {
Hook& hook() {
  // Built on first use, so SetHook works even during static initialisation.
  static Hook h;
  return h;
}

QMessageBox::Icon qtIcon(Icon icon) {
  switch (icon) {
    case Icon::Information:
      return QMessageBox::Information;
    case Icon::Question:
      return QMessageBox::Question;
    case Icon::Warning:
      return QMessageBox::Warning;
    case Icon::Critical:
      return QMessageBox::Critical;
    case Icon::None:
      break;
  }
  return QMessageBox::NoIcon;
}
}  // namespace

void SetHook(Hook h) {
  hook() = std::move(h);
}

QMessageBox::StandardButton Show(QWidget* parent, const QString& text, const QString& caption, Icon icon,
                                 QMessageBox::StandardButtons buttons, const QString& details) {
  // Returns before any box is created, so a hooked call opens no window.
  if (hook()) return hook()(Shown{text, caption, icon, buttons, parent, details});
  QMessageBox box(qtIcon(icon), caption, text, buttons, parent);
  if (!details.isEmpty()) box.setDetailedText(details);
  // A parent that stays on top would otherwise hide the box beneath it.
  if (parent && (parent->window()->windowFlags() & Qt::WindowStaysOnTopHint))
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace msgbox
