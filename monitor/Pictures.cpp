/*
 * Compiles the drawn pictures into the program and hands them out by name or as the program's
 * icon. LoadBitmap looks a name up through FindPicture, which searches kPictures; ProgramIcon
 * takes its arrays directly.
 */
#include "Pictures.h"

// The XPM files define the arrays; each is named after its file.
#include "TocsinIcon.xpm"
#include "TocsinIcon@2x.xpm"
#include "TocsinIcon@3x.xpm"
#include "icons/tocsin-16.xpm"
#include "icons/tocsin-22.xpm"
#include "icons/tocsin-24.xpm"
#include "icons/tocsin-48.xpm"
#include "smHappy.xpm"
#include "smHappy@2x.xpm"
#include "smHappy@3x.xpm"
#include "smIndifferent.xpm"
#include "smIndifferent@2x.xpm"
#include "smIndifferent@3x.xpm"
#include "smOoh.xpm"
#include "smOoh@2x.xpm"
#include "smOoh@3x.xpm"
#include "smSad.xpm"
#include "smSad@2x.xpm"
#include "smSad@3x.xpm"
#include "smShades.xpm"
#include "smShades@2x.xpm"
#include "smShades@3x.xpm"
#include "smTongue.xpm"
#include "smTongue@2x.xpm"
#include "smTongue@3x.xpm"

// Each name has to match an entry of kPictures, apart from case, or LoadBitmap gives a null pixmap
// for it.
const char* const MoodBitmapNames[6] = {"smHappy", "smSad", "smShades", "smTongue", "smIndifferent", "smOoh"};

namespace {

struct NamedPicture {
  const char* name;
  DrawnPicture picture;
};

const NamedPicture kPictures[] = {
    {"smHappy", {smHappy, smHappy_2x, smHappy_3x}},
    {"smSad", {smSad, smSad_2x, smSad_3x}},
    {"smShades", {smShades, smShades_2x, smShades_3x}},
    {"smTongue", {smTongue, smTongue_2x, smTongue_3x}},
    {"smIndifferent", {smIndifferent, smIndifferent_2x, smIndifferent_3x}},
    {"smOoh", {smOoh, smOoh_2x, smOoh_3x}},
    {"TocsinIcon", {TocsinIcon, TocsinIcon_2x, TocsinIcon_3x}},
};

}  // namespace

// The result points into the static table, so it stays valid and the caller must not delete it; an
// unknown name gives nullptr.
const DrawnPicture* FindPicture(const QString& name) {
  for (const NamedPicture& p : kPictures)
    if (name.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0) return &p.picture;
  return nullptr;
}

QPixmap LoadBitmap(const QString& name) {
  const DrawnPicture* p = FindPicture(name);
  return p ? PictureAt(*p, 1.0) : QPixmap();
}

// The tocsin_ arrays are used here alone and have no entry in kPictures, so FindPicture does not
// find them.
QIcon ProgramIcon() {
  return PictureIcon({tocsin_16, tocsin_22, tocsin_24, TocsinIcon, tocsin_48, TocsinIcon_2x, TocsinIcon_3x});
}
