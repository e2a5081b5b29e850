#include "Faces.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <array>

#include "text.h"

namespace decor {

namespace {
struct StandIn {
  const char* name;
  std::array<const char*, 2> faces;  // the first installed one is drawn
};
// Nimbus Sans has the metrics of the Helvetica design that Arial copies. For the display face, Gillius ADF
// Cond Bold (a condensed humanist sans of the same British line) sets a 48-pixel title within the 271 x 57
// drawn for it, ink and cell both; Nimbus Sans Narrow Bold is the narrow sans that is always installed.
constexpr StandIn kStandIns[] = {
    {"Arial", {"Nimbus Sans", nullptr}},
    {"Britannic Bold", {"Gillius ADF Cond", "Nimbus Sans Narrow"}},
};

bool installed(const QString& family) {
  static const QStringList families = QFontDatabase::families();
  return families.contains(family, Qt::CaseInsensitive);
}
}  // namespace

QString standInFace(const QString& family) {
  for (const auto& s : kStandIns) {
    if (!text::sameNoCase(family, QLatin1String(s.name))) continue;
    for (const char* face : s.faces)
      if (face && installed(QLatin1String(face))) return QLatin1String(face);
    return QLatin1String(s.faces[0]);
  }
  return family;
}

bool turns(const QFont& font) {
  const QFontInfo info(font);
  return QFontDatabase::isSmoothlyScalable(info.family(), info.styleName());
}

QFont turnableFont(QFont font, const std::function<bool(const QFont&)>& turnsPredicate,
                   const QStringList& fallbacks) {
  font.setFamily(standInFace(font.family()));
  if (turnsPredicate(font)) return font;
  QStringList candidates = fallbacks;
  if (candidates.isEmpty())
    candidates =
        QStringList{QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")} + QFontDatabase::families();
  for (const QString& family : candidates) {
    QFont f = font;
    f.setFamily(family);
    if (turnsPredicate(f)) return f;
  }
  return font;
}

}  // namespace decor
