/*
 * Sets the shared style, font and accessibility factory when the application object is built, then
 * stands around Qt's event delivery. An exception that leaves a handler is caught in notify and
 * shown through msgbox::Show, and the event loop goes on.
 */
#include "application.h"

#include <QProxyStyle>
#include <exception>

#include "accessible.h"
#include "fonts.h"
#include "messagebox.h"

namespace {
class PlainButtonsStyle : public QProxyStyle {
 public:
  explicit PlainButtonsStyle(QStyle* base) : QProxyStyle(base) {}
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    // Only this hint is answered here; the others go on to the base style.
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};
}  // namespace

QStyle* NewPlainButtonsStyle(QStyle* base) {
  return new PlainButtonsStyle(base);
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setStyle(NewPlainButtonsStyle());
  // The face of the windows' texts for every window that sets none of its own: message boxes, the help.
  setFont(NativeFont(QStringLiteral("MS Sans Serif"), 13));
  a11y::Install();
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    msgbox::Show(activeWindow(), QString::fromUtf8(e.what()) + ".", title_, msgbox::Icon::Critical);
  } catch (...) {
    msgbox::Show(activeWindow(), QStringLiteral("Unknown error."), title_, msgbox::Icon::Critical);
  }
  // Reached only after an exception: the event is reported as not handled.
  return false;
}
