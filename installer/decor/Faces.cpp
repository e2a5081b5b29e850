#include "Faces.h"

#include <QFontDatabase>
#include <QFontInfo>

#include "text.h"

namespace decor {

namespace {
struct StandIn {
  const char* name;
  const char* face;
};
// Nimbus Sans has the metrics of the Helvetica design that Arial copies. Nimbus Sans Narrow Bold is a heavy
// narrow sans that, like the display face it replaces, sets a 48-pixel title within the width drawn for it.
constexpr StandIn kStandIns[] = {
    {"Arial", "Nimbus Sans"},
    {"Britannic Bold", "Nimbus Sans Narrow"},
};
}  // namespace

QString standInFace(const QString& family) {
  for (const auto& s : kStandIns)
    if (text::sameNoCase(family, QLatin1String(s.name))) return QLatin1String(s.face);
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
