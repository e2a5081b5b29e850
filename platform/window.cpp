#include "window.h"

#include <QStringList>
#include <QWidget>
#include <QWindow>

#include "text.h"

QFont NativeFont(const QString& face, int pixelHeight, bool bold) {
  QFont f;
  if (text::sameNoCase(face, QStringLiteral("Britannic Bold"))) {
    // A heavy, narrow display face keeps the title's width close to the original's.
    f.setFamilies({QStringLiteral("Gillius ADF Cond"), QStringLiteral("Nimbus Sans Narrow"),
                   QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
  } else if (text::sameNoCase(face, QStringLiteral("Braggadocio"))) {
    f.setFamilies(
        {QStringLiteral("URW Gothic"), QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")});
    bold = true;
  } else {
    // Nimbus Sans has Helvetica's metrics, nearest to the narrow sans faces of the layouts.
    f.setFamilies(
        {QStringLiteral("Nimbus Sans"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
  }
  f.setStyleHint(QFont::SansSerif);
  f.setPixelSize(pixelHeight);
  f.setBold(bold);
  return f;
}

void SetTopmost(QWidget* window, bool on) {
  window = window->window();
  Qt::WindowFlags flags = window->windowFlags();
  if (flags.testFlag(Qt::WindowStaysOnTopHint) == on) return;
  flags.setFlag(Qt::WindowStaysOnTopHint, on);
  if (QWindow* handle = window->windowHandle()) {
    // setWindowFlags() would hide a visible window and create it anew; the native window takes the flag.
    window->overrideWindowFlags(flags);
    handle->setFlags(flags);
  } else {
    window->setWindowFlags(flags);
  }
}
