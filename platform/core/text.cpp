#include "text.h"

#include <QStringDecoder>
#include <cstdint>
#include <cstdlib>

namespace text {

QString Cut(const QString& s, int maxCodePoints) {
  if (maxCodePoints <= 0) return {};
  int units = 0;
  int points = 0;
  const int n = int(s.size());
  while (units < n && points < maxCodePoints) {
    const bool pair = s.at(units).isHighSurrogate() && units + 1 < n && s.at(units + 1).isLowSurrogate();
    units += pair ? 2 : 1;
    ++points;
  }
  return s.left(units);
}

int CodePointCount(const QString& s) {
  int points = 0;
  const int n = int(s.size());
  for (int i = 0; i < n; ++i, ++points) {
    if (s.at(i).isHighSurrogate() && i + 1 < n && s.at(i + 1).isLowSurrogate()) ++i;
  }
  return points;
}

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const int64_t p = int64_t(a) * int64_t(b);
  const bool negative = (p < 0) != (c < 0);
  const uint64_t up = uint64_t(p < 0 ? -p : p);
  const uint64_t uc = uint64_t(c < 0 ? -int64_t(c) : int64_t(c));
  const uint64_t q = (up + uc / 2) / uc;  // halves away from zero
  const int64_t r = negative ? -int64_t(q) : int64_t(q);
  if (r > INT32_MAX || r < INT32_MIN) return -1;
  return int(r);
}

bool SameNoCase(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool IsValidUtf8(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString decoded = decoder.decode(bytes);  // the conversion is lazy: it runs on assignment
  Q_UNUSED(decoded);
  return !decoder.hasError();
}

QString DecodeUtf8OrCp1252(const QByteArray& bytes) {
  if (IsValidUtf8(bytes)) {
    // A leading U+FEFF is part of the text: only a file's first bytes can be a byte order mark, and the
    // caller has dealt with those.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
  }
  // 0x80..0x9F of Windows-1252; 0 marks the five unassigned codes, kept as the C1 control of the same value.
  static const char16_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  QString out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x80 && b <= 0x9F && high[b - 0x80] != 0)
      out.append(QChar(high[b - 0x80]));
    else
      out.append(QChar(char16_t(b)));
  }
  return out;
}

}  // namespace text
