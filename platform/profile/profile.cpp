#include "profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <QFile>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>

#include "atomicfile_qt.h"
#include "text.h"

namespace profile {
namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

QByteArrayView trimmed(QByteArrayView v) {
  qsizetype b = 0, e = v.size();
  while (b < e && isBlank(v[b])) ++b;
  while (e > b && isBlank(v[e - 1])) --e;
  return v.sliced(b, e - b);
}

// A value enclosed in matching quotes reads without them, as with the Windows functions.
QByteArrayView unquoted(QByteArrayView v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.sliced(1, v.size() - 2);
  return v;
}

bool isAscii(QByteArrayView v) {
  for (char c : v)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

bool sameName(QByteArrayView stored, const QString& wanted) {
  if (isAscii(stored)) {  // the usual case, without decoding
    if (stored.size() != wanted.size()) return false;
    for (qsizetype i = 0; i < stored.size(); ++i) {
      const char16_t w = wanted.at(i).unicode();
      if (w >= 0x80) return text::SameNoCase(QString::fromLatin1(stored), wanted);  // e.g. the Kelvin sign
      const auto lower = [](char16_t c) { return c >= 'A' && c <= 'Z' ? char16_t(c + 32) : c; };
      if (lower(char16_t(stored[i])) != lower(w)) return false;
    }
    return true;
  }
  return text::SameNoCase(text::DecodeUtf8OrCp1252(stored.toByteArray()), wanted);
}

Line classify(QByteArrayView bytes, qsizetype begin, qsizetype end, qsizetype next) {
  Line line;
  line.begin = begin;
  line.end = end;
  line.next = next;
  qsizetype s = begin;
  while (s < end && isBlank(bytes[s])) ++s;
  if (s == end) {
    line.kind = Line::Kind::Blank;
    return line;
  }
  if (bytes[s] == ';') {
    line.kind = Line::Kind::Comment;
    return line;
  }
  const QByteArrayView content = bytes.sliced(s, end - s);
  if (content.front() == '[') {
    const qsizetype close = content.lastIndexOf(']');
    if (close > 0) {
      line.kind = Line::Kind::Section;
      line.name = trimmed(content.sliced(1, close - 1));
      return line;
    }
  }
  const qsizetype eq = content.indexOf('=');
  if (eq < 0) return line;  // Other
  line.name = trimmed(content.first(eq));
  if (line.name.isEmpty()) return line;
  line.kind = Line::Kind::Entry;
  qsizetype vb = s + eq + 1;
  while (vb < end && isBlank(bytes[vb])) ++vb;
  line.valueBegin = vb;
  line.value = trimmed(bytes.sliced(vb, end - vb));
  return line;
}

}  // namespace

void Parse(QByteArrayView bytes, const std::function<bool(const Line&)>& visit) {
  qsizetype pos = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  const qsizetype size = bytes.size();
  while (pos < size) {
    qsizetype nl = bytes.indexOf('\n', pos);
    qsizetype next = nl < 0 ? size : nl + 1;
    qsizetype end = nl < 0 ? size : nl;
    if (nl >= 0 && end > pos && bytes[end - 1] == '\r') --end;
    if (!visit(classify(bytes, pos, end, next))) return;
    pos = next;
  }
}

std::optional<QByteArray> Find(QByteArrayView bytes, const QString& section, const QString& key) {
  const QString wantSection = section.trimmed();
  const QString wantKey = key.trimmed();
  bool inSection = false;
  std::optional<QByteArray> found;
  Parse(bytes, [&](const Line& line) {
    if (line.kind == Line::Kind::Section) {
      if (inSection) return false;  // only the first section of that name counts
      inSection = sameName(line.name, wantSection);
    } else if (inSection && line.kind == Line::Kind::Entry && sameName(line.name, wantKey)) {
      found = unquoted(line.value).toByteArray();
      return false;
    }
    return true;
  });
  return found;
}

namespace {

// The first bytes of the lines that matter to a reader, as a table and as the two nibble tables of a vector
// lookup: byte b below 0x80 is wanted when low[b & 15] & high[b >> 4] is not zero (high[h] is bit h). Every
// byte from 0x80 up is wanted.
struct LineStarts {
  bool wanted[256] = {};
  alignas(16) quint8 low[16] = {};
  alignas(16) quint8 high[16] = {};
  void want(unsigned char c) {
    wanted[c] = true;
    if (c < 0x80) low[c & 15] |= quint8(1u << (c >> 4));
  }
  explicit LineStarts(bool all) {
    for (int h = 0; h < 8; ++h) high[h] = quint8(1u << h);
    for (int c = 0; c < 256; ++c)
      if (all || c >= 0x80) want(static_cast<unsigned char>(c));
  }
};

#if defined(__x86_64__)
// Thirty-two bytes at a time, each byte after a line break tested against the nibble tables at once: a
// long run of lines of no interest costs little more than reading it. Sets *found to the first wanted line
// start, or to -1 when there is none up to where it stopped (the return value, short of the text's end).
__attribute__((target("avx2"))) qsizetype scanAvx2(const char* p, qsizetype i, qsizetype size,
                                                   const LineStarts& starts, qsizetype* found) {
  const __m256i nl = _mm256_set1_epi8('\n');
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i low =
      _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(starts.low)));
  const __m256i high =
      _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(starts.high)));
  const __m256i zero = _mm256_setzero_si256();
  for (; i + 33 <= size; i += 32) {  // the byte after each break is within the text
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 1));
    const __m256i bits =
        _mm256_and_si256(_mm256_shuffle_epi8(low, _mm256_and_si256(w, nibble)),
                         _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(w, 4), nibble)));
    // The sign bit is set where the byte is wanted: a nibble hit, or a byte from 0x80 up.
    const __m256i wanted =
        _mm256_or_si256(_mm256_andnot_si256(_mm256_cmpeq_epi8(bits, zero), _mm256_set1_epi8(-1)), w);
    const unsigned mask = unsigned(_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(v, nl), wanted)));
    if (mask) {
      *found = i + 1 + std::countr_zero(mask);
      return i;
    }
  }
  *found = -1;
  return i;
}
#endif

// The first byte at or after from that follows a line break and is wanted; size when there is none.
qsizetype nextLineStart(const char* p, qsizetype from, qsizetype size, const LineStarts& starts) {
  qsizetype i = from;
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) {
    qsizetype found;
    i = scanAvx2(p, i, size, starts, &found);
    if (found >= 0) return found;
  }
#endif
  for (; i < size; ++i) {
    const void* hit = std::memchr(p + i, '\n', size_t(size - i));
    if (!hit) return size;
    i = static_cast<const char*>(hit) - p;
    if (i + 1 < size && starts.wanted[static_cast<unsigned char>(p[i + 1])]) return i + 1;
  }
  return size;
}

}  // namespace

std::vector<std::optional<QByteArray>> FindAll(QByteArrayView bytes, const QString& section,
                                               const QStringList& keys) {
  const QString wantSection = section.trimmed();
  QStringList wantKeys;
  for (const QString& k : keys) wantKeys << k.trimmed();
  std::vector<std::optional<QByteArray>> found(size_t(keys.size()));
  qsizetype missing = keys.size();
  // The first bytes of the lines that can matter: a section line, a name that begins like one of the keys
  // (ASCII names compare letter by letter, so the first letter must match in either case), blanks before a
  // name, and any byte of a non-ASCII character. A key that itself begins with a non-ASCII character may
  // match names that begin otherwise: then every line is looked at.
  bool anyStart = false;
  for (const QString& k : wantKeys) anyStart = anyStart || (!k.isEmpty() && k.front().unicode() >= 0x80);
  LineStarts starts(anyStart);
  for (const char c : {'[', ' ', '\t', '\r', '\v', '\f'}) starts.want(static_cast<unsigned char>(c));
  for (const QString& k : wantKeys) {
    const char16_t c = k.isEmpty() ? 0x80 : k.front().unicode();
    if (c >= 0x80) continue;
    starts.want(static_cast<unsigned char>(c));
    if (c >= 'a' && c <= 'z') starts.want(static_cast<unsigned char>(c - 32));
    if (c >= 'A' && c <= 'Z') starts.want(static_cast<unsigned char>(c + 32));
  }
  bool inSection = false;
  const char* const p = bytes.data();
  const qsizetype size = bytes.size();
  qsizetype pos = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  // The lines of Parse(), but only those that begin with a byte that can matter are looked at, and of
  // those outside the section only the ones that may be a section line.
  if (pos < size && !starts.wanted[static_cast<unsigned char>(p[pos])])
    pos = nextLineStart(p, pos, size, starts);
  while (pos < size && missing > 0) {
    const void* nlp = std::memchr(p + pos, '\n', size_t(size - pos));
    const qsizetype nl = nlp ? static_cast<const char*>(nlp) - p : -1;
    const qsizetype next = nl < 0 ? size : nl + 1;
    qsizetype end = nl < 0 ? size : nl;
    if (nl >= 0 && end > pos && bytes[end - 1] == '\r') --end;
    qsizetype s = pos;
    while (s < end && isBlank(bytes[s])) ++s;
    bool look = s < end && (inSection || bytes[s] == '[');
    if (look && bytes[s] != '[' && bytes[s] != ';') {
      // An entry line: only a name that may be one of the keys is worth the whole classification.
      const qsizetype eq = bytes.sliced(s, end - s).indexOf('=');
      const QByteArrayView name = eq < 0 ? QByteArrayView() : trimmed(bytes.sliced(s, eq));
      look = !name.isEmpty() &&
             (!isAscii(name) || std::any_of(wantKeys.begin(), wantKeys.end(),
                                            [&](const QString& k) { return k.size() == name.size(); }));
    }
    if (look) {
      const Line line = classify(bytes, pos, end, next);
      if (line.kind == Line::Kind::Section) {
        if (inSection) break;  // only the first section of that name counts
        inSection = sameName(line.name, wantSection);
      } else if (inSection && line.kind == Line::Kind::Entry) {
        for (qsizetype i = 0; i < wantKeys.size(); ++i) {
          if (!found[size_t(i)] && sameName(line.name, wantKeys[i])) {
            found[size_t(i)] = unquoted(line.value).toByteArray();
            --missing;
          }
        }
      }
    }
    pos = next < size && !starts.wanted[static_cast<unsigned char>(p[next])]
              ? nextLineStart(p, next, size, starts)
              : next;
  }
  return found;
}

QByteArray WithValue(QByteArrayView bytes, const QString& section, const QString& key, const QString& value) {
  const QString wantSection = section.trimmed();
  const QString wantKey = key.trimmed();
  QByteArrayView eol;
  bool inSection = false, sectionFound = false, anyLine = false;
  Line::Kind lastKind = Line::Kind::Blank;
  Line keyLine, lastInSection;
  bool keyFound = false;
  Parse(bytes, [&](const Line& line) {
    anyLine = true;
    lastKind = line.kind;
    if (eol.isEmpty() && line.next > line.end) eol = bytes.sliced(line.end, line.next - line.end);
    if (line.kind == Line::Kind::Section) {
      if (inSection) {
        inSection = false;
        return eol.isEmpty();  // keep looking only for the line-break style
      }
      if (!sectionFound && sameName(line.name, wantSection)) {
        inSection = sectionFound = true;
        lastInSection = line;
      }
    } else if (inSection && line.kind != Line::Kind::Blank) {
      if (line.kind == Line::Kind::Entry && sameName(line.name, wantKey)) {
        keyLine = line;
        keyFound = true;
        return false;
      }
      lastInSection = line;
    }
    return true;
  });
  if (eol.isEmpty()) eol = "\n";
  const QByteArray encodedValue = value.toUtf8();
  QByteArray out;
  out.reserve(bytes.size() + encodedValue.size() + wantKey.size() + wantSection.size() + 8);
  if (keyFound) {
    out.append(bytes.first(keyLine.valueBegin));
    out.append(encodedValue);
    out.append(bytes.sliced(keyLine.end));
    return out;
  }
  const QByteArray entry = wantKey.toUtf8() + '=' + encodedValue;
  if (sectionFound) {
    const qsizetype at = lastInSection.next;
    out.append(bytes.first(at));
    if (lastInSection.next == lastInSection.end) out.append(eol);  // the last line had no line break
    out.append(entry);
    out.append(eol);
    out.append(bytes.sliced(at));
    return out;
  }
  out.append(bytes);
  if (anyLine) {
    if (!bytes.endsWith('\n')) out.append(eol);
    if (lastKind != Line::Kind::Blank) out.append(eol);  // a blank line between sections
  }
  out.append('[' + wantSection.toUtf8() + ']');
  out.append(eol);
  out.append(entry);
  out.append(eol);
  return out;
}

std::optional<qint32> ParseInt(QByteArrayView t) {
  if (t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    const QByteArrayView digits = t.sliced(2);
    if (digits.isEmpty() || digits.size() > 8) return std::nullopt;
    quint32 u = 0;
    for (char c : digits) {
      int d;
      if (c >= '0' && c <= '9')
        d = c - '0';
      else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
      else
        return std::nullopt;
      u = (u << 4) | quint32(d);
    }
    return qint32(u);
  }
  qsizetype i = 0;
  const bool negative = !t.isEmpty() && t[0] == '-';
  if (!t.isEmpty() && (t[0] == '-' || t[0] == '+')) ++i;
  if (i == t.size()) return std::nullopt;
  qint64 v = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
    v = v * 10 + (t[i] - '0');
    if (v > qint64(INT32_MAX) + 1) return std::nullopt;
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return std::nullopt;
  return qint32(v);
}

bool Storable(const QString& section, const QString& key, const QString& value) {
  const auto breaksLine = [](const QString& s) {
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r')) || s.contains(QChar(0));
  };
  if (breaksLine(section) || breaksLine(key) || breaksLine(value)) return false;
  const QString k = key.trimmed();
  if (section.contains(QLatin1Char(']')) || k.isEmpty() || k.contains(QLatin1Char('='))) return false;
  return !k.startsWith(QLatin1Char(';')) && !k.startsWith(QLatin1Char('['));
}

bool HasControlCharacter(const QString& s) {
  for (QChar c : s)
    if (c.category() == QChar::Other_Control) return true;
  return false;
}

namespace {

// The file's bytes; nullopt when it exists but cannot be read, with *why (if given) saying why. A missing
// file reads as empty. Only a regular file is read, and it is opened without blocking: a named pipe or a
// device at the path would otherwise hang the reader.
std::optional<QByteArray> readAll(const QString& file, profile::WriteResult* why = nullptr) {
  const auto fail = [why](int error, const char* message = nullptr) {
    if (why) *why = {error, message ? message : std::strerror(error)};
    return std::optional<QByteArray>();
  };
  const int fd = open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return errno == ENOENT || errno == ENOTDIR ? std::optional<QByteArray>(QByteArray()) : fail(errno);
  struct stat st;
  if (fstat(fd, &st) != 0) {
    const int error = errno;
    close(fd);
    return fail(error);
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return S_ISDIR(st.st_mode) ? fail(EISDIR) : fail(EINVAL, "Not a regular file");
  }
  QByteArray bytes;
  bytes.resize(qsizetype(st.st_size) + 1);  // one more, to see a file that grew since fstat
  qsizetype have = 0;
  for (;;) {
    if (have == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t n = read(fd, bytes.data() + have, size_t(bytes.size() - have));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      close(fd);
      return fail(error);
    }
    if (n == 0) break;
    have += n;
  }
  close(fd);
  bytes.resize(have);
  return bytes;
}

}  // namespace

QString ReadProfileString(const QString& file, const QString& section, const QString& key,
                          const QString& deflt) {
  const auto bytes = readAll(file);
  if (!bytes) return deflt;
  const auto value = profile::Find(*bytes, section, key);
  return value ? text::DecodeUtf8OrCp1252(*value) : deflt;
}

qint32 ReadProfileInt(const QString& file, const QString& section, const QString& key, qint32 deflt) {
  const auto bytes = readAll(file);
  if (!bytes) return deflt;
  const auto value = profile::Find(*bytes, section, key);
  if (!value) return deflt;
  return profile::ParseInt(*value).value_or(deflt);
}

bool WriteProfileString(const QString& file, const QString& section, const QString& key,
                        const QString& value) {
  if (!profile::Storable(section, key, value)) return false;
  const auto bytes = readAll(file);
  if (!bytes) return false;  // never replace a file whose contents could not be kept
  return atomicfile::Replace(file, profile::WithValue(*bytes, section, key, value)).ok();
}

std::vector<std::optional<QByteArray>> ReadProfileValues(const QString& file, const QString& section,
                                                         const QStringList& keys) {
  const auto bytes = readAll(file);
  if (!bytes) return std::vector<std::optional<QByteArray>>(size_t(keys.size()));
  return profile::FindAll(*bytes, section, keys);
}

profile::WriteResult WriteProfileStrings(const QString& file, const QString& section,
                                         const std::vector<std::pair<QString, QString>>& entries) {
  for (const auto& [key, value] : entries) {
    if (profile::HasControlCharacter(value)) return {EINVAL, "The text holds a control character"};
    if (!profile::Storable(section, key, value))
      return {EINVAL, "The name cannot be stored in a profile file"};
  }
  profile::WriteResult why;
  auto bytes = readAll(file, &why);
  if (!bytes) return why;  // never replace a file whose contents could not be kept
  for (const auto& [key, value] : entries) bytes = profile::WithValue(*bytes, section, key, value);
  return atomicfile::Replace(file, *bytes);
}

}  // namespace profile
