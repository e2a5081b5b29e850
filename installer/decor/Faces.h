#pragma once
// The outline faces that stand in for the native face names the decorations are given.
#include <QFont>
#include <QString>
#include <QStringList>
#include <functional>

namespace decor {

// The installed face drawn for a native face name ("Arial", "Britannic Bold"), matched without regard to
// case; the name itself when it has no stand-in.
QString standInFace(const QString& family);

// Whether the face that font resolves to is an outline face, which turns to any angle.
bool turns(const QFont& font);

// font with its stand-in face. When that face does not turn, the first of fallbacks that does is taken; when
// none does, font stays as it is (the painter then turns its glyph images, coarsely).
QFont turnableFont(QFont font, const std::function<bool(const QFont&)>& turnsPredicate = turns,
                   const QStringList& fallbacks = {});

}  // namespace decor
