#pragma once
// Turned text needs an outline face: the stand-in for the label's native face, or a fallback that turns.
#include <QFont>
#include <QString>
#include <QStringList>
#include <functional>

namespace decor {

// Whether the face that font resolves to is an outline face, which turns to any angle.
bool Turns(const QFont& font);

// font with its stand-in face. When that face does not turn, the first of fallbacks that does is taken; when
// none does, font stays as it is (the painter then turns its glyph images, coarsely).
QFont TurnableFont(QFont font, const std::function<bool(const QFont&)>& turnsPredicate = Turns,
                   const QStringList& fallbacks = {});

}  // namespace decor
