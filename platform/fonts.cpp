#include "fonts.h"

#include <fontconfig/fontconfig.h>

#include <QFontDatabase>
#include <QHash>
#include <QStringList>
#include <algorithm>
#include <array>

#include "text.h"

namespace {

struct StandIn {
  const char* nativeFace;
  std::array<const char*, 3> faces;  // the first installed one is drawn
  bool bold;                         // drawn bold at every weight asked for
};
// Nimbus Sans has the metrics of the Helvetica design that Arial copies, nearest to the narrow sans faces of
// the layouts. Gillius ADF Cond Bold (a condensed humanist sans of the same British line) sets the
// installer's 48-pixel title within the 271 x 57 drawn for it; Nimbus Sans Narrow is always installed.
constexpr StandIn kStandIns[] = {
    {"MS Sans Serif", {"Nimbus Sans", "Liberation Sans", "DejaVu Sans"}, false},
    {"System", {"Nimbus Sans", "Liberation Sans", "DejaVu Sans"}, false},
    {"Small Fonts", {"Nimbus Sans", "Liberation Sans", "DejaVu Sans"}, false},
    {"Arial", {"Nimbus Sans", "Liberation Sans", "DejaVu Sans"}, false},
    {"Britannic Bold", {"Gillius ADF Cond", "Nimbus Sans Narrow", "DejaVu Sans Condensed"}, false},
    {"Braggadocio", {"URW Gothic", "Nimbus Sans", "DejaVu Sans"}, true},
};

const StandIn* standIn(const QString& nativeFace) {
  for (const StandIn& s : kStandIns)
    if (text::sameNoCase(nativeFace, QLatin1String(s.nativeFace))) return &s;
  return nullptr;
}

// The font database names a family that it has from several foundries only as "Family [Foundry]".
bool installed(const QString& family) {
  static const QStringList families = QFontDatabase::families();
  const QString prefix = family + QStringLiteral(" [");
  return std::any_of(families.begin(), families.end(), [&](const QString& f) {
    return text::sameNoCase(f, family) || f.startsWith(prefix, Qt::CaseInsensitive);
  });
}

// The foundry of the face fontconfig matches for family, when that face is of this family.
QString matchedFoundry(const QString& family) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.toUtf8().constData()));
  if (!pattern) return {};
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  QString foundry;
  FcChar8* matchedFamily = nullptr;
  FcChar8* matchedFoundry = nullptr;
  if (match && FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch &&
      FcPatternGetString(match, FC_FOUNDRY, 0, &matchedFoundry) == FcResultMatch &&
      text::sameNoCase(QString::fromUtf8(reinterpret_cast<const char*>(matchedFamily)), family))
    foundry = QString::fromUtf8(reinterpret_cast<const char*>(matchedFoundry));
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return foundry;
}

// family, named with its foundry when the font database has it from more than one.
QString withMatchedFoundry(const QString& family) {
  static QHash<QString, QString> known;
  if (auto it = known.constFind(family); it != known.constEnd()) return *it;
  QString named = family;
  const QStringList all = QFontDatabase::families();
  const QString prefix = family + QStringLiteral(" [");
  const bool several = std::count_if(all.begin(), all.end(), [&](const QString& f) {
                         return f.startsWith(prefix, Qt::CaseInsensitive);
                       }) > 1;
  if (several) {
    const QString foundry = matchedFoundry(family);
    if (!foundry.isEmpty() && all.contains(prefix + foundry + QLatin1Char(']'), Qt::CaseInsensitive))
      named = prefix + foundry + QLatin1Char(']');
  }
  known.insert(family, named);
  return named;
}

}  // namespace

QString StandInFace(const QString& nativeFace) {
  const StandIn* s = standIn(nativeFace);
  if (!s) return nativeFace;
  for (const char* face : s->faces)
    if (installed(QLatin1String(face))) return withMatchedFoundry(QLatin1String(face));
  return QLatin1String(s->faces[0]);
}

QFont NativeFont(const QString& nativeFace, int pixelHeight, bool bold) {
  const StandIn* s = standIn(nativeFace);
  QFont f(StandInFace(nativeFace));
  f.setStyleHint(QFont::SansSerif);
  f.setPixelSize(pixelHeight);
  f.setBold(bold || (s && s->bold));
  return f;
}
