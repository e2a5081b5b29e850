/*
 * Finds a font that can be drawn at an angle by trying families until the predicate accepts one.
 */
#include "Faces.h"

#include <QFontDatabase>
#include <QFontInfo>

#include "fonts.h"

namespace decor {

bool Turns(const QFont& font) {
  // QFontInfo describes the font actually matched, which may differ from the one requested.
  const QFontInfo info(font);
  return QFontDatabase::isSmoothlyScalable(info.family(), info.styleName());
}

QFont TurnableFont(QFont font, const std::function<bool(const QFont&)>& turnsPredicate,
                   const QStringList& fallbacks) {
  font.setFamily(StandInFace(font.family()));
  if (turnsPredicate(font)) return font;
  QStringList candidates = fallbacks;
  if (candidates.isEmpty())
    candidates =
        QStringList{QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")} + QFontDatabase::families();
  for (const QString& family : candidates) {
    // Each try copies font, so size and weight carry over.
    QFont f = font;
    f.setFamily(family);
    if (turnsPredicate(f)) return f;
  }
  return font;
}

}  // namespace decor
