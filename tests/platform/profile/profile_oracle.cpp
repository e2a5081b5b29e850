// The profile reader and writer as they were when every reader held the whole text: one Parse() over the
// bytes, Find() and WithValue() on it. Kept unchanged as the oracle of the windowed reader and writer.
#include "profile_oracle.h"

#include "text.h"

namespace oracle {
namespace {

// A line feed is not in the set because Parse() already splits on it. The carriage return is, so
// one left at the end of an unterminated last line is trimmed from its value.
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
  // Two characters are the least that can be a pair: a value of one lone quote is both front and
  // back, and would otherwise give a length of -1.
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
    // Each stored byte is one character in this branch, so the sizes compare directly.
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

// Offsets in the result count from the start of bytes, not of the line, and the name and value are
// views into bytes. The order of tests decides the kind: a line starting with ';' is a comment
// even if it holds '='.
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
    // The last bracket closes the name, so "[a]b] x" names "a]b". Without one the line goes on to
    // the entry test: "[a=b" is an entry named "[a".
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
  // eq counts from the first non-blank, hence the added s. For "  K = v" at offset 0, s is 2 and
  // eq is 2, so vb starts at 5 and stops at 6, on the v. With an empty value it stops at end.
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
    // The carriage return belongs to the break only before a line feed: "a\r\n" gives end 1 and
    // next 3, but a final "a\r" gives end and next both 2.
    if (nl >= 0 && end > pos && bytes[end - 1] == '\r') --end;
    if (!visit(classify(bytes, pos, end, next))) return;
    pos = next;
  }
}

// Returns nullopt when the section or key is absent, and an empty array when the key is there with
// nothing after '='.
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
    // The first line break found sets the style for everything added; a last line without one has
    // next equal to end and is passed over.
    if (eol.isEmpty() && line.next > line.end) eol = bytes.sliced(line.end, line.next - line.end);
    if (line.kind == Line::Kind::Section) {
      if (inSection) {
        inSection = false;
        return eol.isEmpty();  // keep looking only for the line-break style
      }
      if (!sectionFound && sameName(line.name, wantSection)) {
        inSection = sectionFound = true;
        // The header is the first insertion point, so a section without lines gets its entry right
        // below it.
        lastInSection = line;
      }
    } else if (inSection && line.kind != Line::Kind::Blank) {
      if (line.kind == Line::Kind::Entry && sameName(line.name, wantKey)) {
        keyLine = line;
        keyFound = true;
        return false;
      }
      // Blank lines do not move the insertion point: in "[S]\nA=1\n\n[T]" a new key lands after
      // A=1, before the blank line.
      lastInSection = line;
    }
    return true;
  });
  if (eol.isEmpty()) eol = "\n";
  const QByteArray encodedValue = value.toUtf8();
  QByteArray out;
  out.reserve(bytes.size() + encodedValue.size() + wantKey.size() + wantSection.size() + 8);
  if (keyFound) {
    // Replaces from the first non-blank of the value up to the line break, so old quotes and
    // trailing blanks go: "K = 'a'  \r\n" becomes "K = b\r\n".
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
  // No line was visited when the text is empty or only a byte order mark; the section then follows
  // directly. Otherwise "[T]\nB=2" gets two breaks, one to end its line and one for the blank
  // line.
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

// Results stand in the order of keys, one for each, since every key gets its own pass over the
// text.
std::vector<std::optional<QByteArray>> FindAll(QByteArrayView bytes, const QString& section,
                                               const QStringList& keys) {
  std::vector<std::optional<QByteArray>> found;
  for (const QString& key : keys) found.push_back(Find(bytes, section, key));
  return found;
}

QByteArray WithValues(QByteArrayView bytes, const QString& section,
                      const std::vector<std::pair<QString, QString>>& entries) {
  QByteArray out = bytes.toByteArray();
  // Each write sees the ones before it, so "New" then "new" in one list leaves a single line
  // holding the second value.
  for (const auto& [key, value] : entries) out = WithValue(out, section, key, value);
  return out;
}

}  // namespace oracle
