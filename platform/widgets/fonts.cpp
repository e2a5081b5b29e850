#include "fonts.h"

#include <fontconfig/fontconfig.h>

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
    if (text::SameNoCase(nativeFace, QLatin1String(s.nativeFace))) return &s;
  return nullptr;
}

// The foundries fontconfig has family from (empty when it has no face of it), asked of fontconfig itself:
// Qt's font database is only built when a text is first laid out, after the first window has painted.
QStringList foundries(const QString& family) {
  static QHash<QString, QStringList> known;
  if (auto it = known.constFind(family.toCaseFolded()); it != known.constEnd()) return *it;
  QStringList found;
  if (FcPattern* pattern = FcPatternCreate()) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.toUtf8().constData()));
    if (FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FOUNDRY, nullptr)) {
      if (FcFontSet* set = FcFontList(nullptr, pattern, objects)) {
        for (int i = 0; i < set->nfont; ++i) {
          FcChar8* foundry = nullptr;
          const QString f = FcPatternGetString(set->fonts[i], FC_FOUNDRY, 0, &foundry) == FcResultMatch
                                ? QString::fromUtf8(reinterpret_cast<const char*>(foundry))
                                : QString();
          if (!found.contains(f, Qt::CaseInsensitive)) found << f;
        }
        FcFontSetDestroy(set);
      }
      FcObjectSetDestroy(objects);
    }
    FcPatternDestroy(pattern);
  }
  known.insert(family.toCaseFolded(), found);
  return found;
}

bool installed(const QString& family) {
  return !foundries(family).isEmpty();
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
      text::SameNoCase(QString::fromUtf8(reinterpret_cast<const char*>(matchedFamily)), family))
    foundry = QString::fromUtf8(reinterpret_cast<const char*>(matchedFoundry));
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return foundry;
}

// family, named in Qt's "Family [Foundry]" form with the foundry of fontconfig's match when fontconfig has
// it from more than one.
QString withMatchedFoundry(const QString& family) {
  static QHash<QString, QString> known;
  if (auto it = known.constFind(family); it != known.constEnd()) return *it;
  QString named = family;
  const QStringList all = foundries(family);
  if (all.size() > 1) {
    const QString foundry = matchedFoundry(family);
    if (!foundry.isEmpty() && all.contains(foundry, Qt::CaseInsensitive))
      named = family + QStringLiteral(" [") + foundry + QLatin1Char(']');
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
