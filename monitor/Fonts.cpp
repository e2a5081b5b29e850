#include "Fonts.h"

#include <QStringList>

QFont NativeFont(const QString& face, int pixelHeight, bool bold) {
  QFont f;
  // Nimbus Sans is a narrow sans like the originals: the layouts' fixed label widths fit it.
  QStringList families{QStringLiteral("Nimbus Sans"), QStringLiteral("Liberation Sans"),
                       QStringLiteral("DejaVu Sans")};
  if (face.compare(QStringLiteral("Braggadocio"), Qt::CaseInsensitive) == 0) {
    families.prepend(QStringLiteral("URW Gothic"));
    bold = true;
  }
  f.setFamilies(families);
  f.setStyleHint(QFont::SansSerif);
  f.setPixelSize(pixelHeight);
  f.setBold(bold);
  return f;
}
