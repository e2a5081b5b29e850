#pragma once
// Text helpers shared by both programs: explicit cuts, MulDiv, case-insensitive names, legacy decoding.
#include <QByteArray>
#include <QString>

namespace text {

// The first maxCodePoints Unicode code points of s; never splits a surrogate pair.
QString Cut(const QString& s, int maxCodePoints = 255);

// Number of Unicode code points in s (a surrogate pair counts once).
int CodePointCount(const QString& s);

// a*b/c with a 64-bit product, rounded to nearest, halves away from zero; -1 when c is 0 (as the Windows
// call).
int MulDiv(int a, int b, int c);

// Names (sections, keys, services, resources) compared without regard to case.
bool SameNoCase(const QString& a, const QString& b);

// Bytes as text: UTF-8 when they are valid UTF-8, otherwise Windows-1252 (older files were written in the
// ANSI code page). A leading U+FEFF is kept as a character.
QString DecodeUtf8OrCp1252(const QByteArray& bytes);

// Whether bytes are valid UTF-8.
bool IsValidUtf8(const QByteArray& bytes);

}  // namespace text
