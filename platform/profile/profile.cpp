#include "profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <QFile>
#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

#include "atomicfile_qt.h"
#include "text.h"

namespace profile {
namespace {

std::string errnoText(int error) {
  return std::strerror(error);
}

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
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

// The most bytes a stored name can have and still match one of wanted: UTF-8 takes at most three bytes per
// UTF-16 unit, Windows-1252 one. A longer name is not read back from a line longer than the window.
qsizetype nameCap(const QStringList& wanted) {
  qsizetype most = 0;
  for (const QString& w : wanted) most = std::max(most, w.size());
  return 3 * most;
}

// Where a text comes from: a file, or bytes in memory (read the same way, through the window).
class Source {
 public:
  virtual ~Source() = default;
  // Up to n bytes from where the last read ended: the count, 0 at the end, -1 on an error (errno set).
  virtual qsizetype read(char* to, qsizetype n) = 0;
  // n bytes from offset at, for a line longer than the window; false on an error or a short text.
  virtual bool readAt(qint64 at, qsizetype n, char* to) = 0;
  // Back to the first byte, for the copy of a write.
  virtual bool rewind() = 0;
  // The text's length when it was opened.
  virtual qint64 size() const = 0;
};

class MemorySource : public Source {
 public:
  explicit MemorySource(QByteArrayView bytes) : bytes_(bytes) {}
  qsizetype read(char* to, qsizetype n) override {
    n = std::min(n, bytes_.size() - pos_);
    if (n > 0) std::memcpy(to, bytes_.data() + pos_, size_t(n));
    pos_ += n;
    return n;
  }
  bool readAt(qint64 at, qsizetype n, char* to) override {
    if (at < 0 || at + n > bytes_.size()) return false;
    if (n > 0) std::memcpy(to, bytes_.data() + at, size_t(n));
    return true;
  }
  bool rewind() override {
    pos_ = 0;
    return true;
  }
  qint64 size() const override { return bytes_.size(); }

 private:
  QByteArrayView bytes_;
  qsizetype pos_ = 0;
};

class FileSource : public Source {
 public:
  FileSource(int fd, qint64 size) : fd_(fd), size_(size) {}
  ~FileSource() override {
    if (fd_ >= 0) close(fd_);
  }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  qsizetype read(char* to, qsizetype n) override {
    for (;;) {
      const ssize_t got = ::read(fd_, to, size_t(n));
      if (got >= 0 || errno != EINTR) return got;
    }
  }
  bool readAt(qint64 at, qsizetype n, char* to) override {
    while (n > 0) {
      const ssize_t got = pread(fd_, to, size_t(n), off_t(at));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      to += got;
      at += got;
      n -= got;
    }
    return true;
  }
  bool rewind() override { return lseek(fd_, 0, SEEK_SET) == 0; }
  qint64 size() const override { return size_; }

 private:
  int fd_;
  qint64 size_;
};

// One line of a text. Offsets count from the text's first byte.
struct Line {
  enum class Kind { Blank, Comment, Section, Entry, Other };
  Kind kind = Kind::Other;
  qint64 begin = 0;                   // first byte of the line
  qint64 end = 0;                     // end of its contents, before the line break
  qint64 next = 0;                    // first byte of the following line (after the break)
  qint64 nameBegin = 0, nameEnd = 0;  // Section: the name between the brackets; Entry: the key; both trimmed
  // Entry: the value, trimmed, quotes kept; valueBegin also when it is empty (the end, when nothing follows)
  qint64 valueBegin = 0, valueEnd = 0;
  const char* held = nullptr;  // the line's first byte in the window, when the whole line is there
};

// Classifies a line from its contents, fed in one or more pieces: the first non-blank byte, the first '='
// and the last ']' after it, and the blanks around them give every kind and every trimmed span.
class Classifier {
 public:
  explicit Classifier(qint64 begin) : begin_(begin) {}

  void feed(const char* p, qsizetype n, qint64 at) {
    for (qsizetype j = 0; j < n; ++j) {
      const char b = p[j];
      if (isBlank(b)) continue;
      const qint64 q = at + j;
      if (s_ < 0) {
        s_ = q;
        c_ = b;
        if (b == ';') return;  // a comment: nothing more to know
      } else {
        if (c_ == '[' && firstAfterOpen_ < 0) firstAfterOpen_ = q;
        if (eq_ >= 0 && valueBegin_ < 0) valueBegin_ = q;
      }
      if (c_ == ';') return;
      if (b == ']' && c_ == '[' && q > s_) {
        close_ = q;
        lastBeforeClose_ = last_;
      }
      if (b == '=' && eq_ < 0) {
        eq_ = q;
        lastBeforeEq_ = last_;
      }
      last_ = q;
    }
  }

  Line finish(qint64 end, qint64 next) const {
    Line line;
    line.begin = begin_;
    line.end = end;
    line.next = next;
    if (s_ < 0) {
      line.kind = Line::Kind::Blank;
    } else if (c_ == ';') {
      line.kind = Line::Kind::Comment;
    } else if (c_ == '[' && close_ > s_) {
      line.kind = Line::Kind::Section;
      line.nameBegin = lastBeforeClose_ > s_ ? firstAfterOpen_ : close_;
      line.nameEnd = lastBeforeClose_ > s_ ? lastBeforeClose_ + 1 : close_;
    } else if (eq_ >= 0 && lastBeforeEq_ >= s_) {
      line.kind = Line::Kind::Entry;
      line.nameBegin = s_;
      line.nameEnd = lastBeforeEq_ + 1;
      line.valueBegin = valueBegin_ >= 0 ? valueBegin_ : end;
      line.valueEnd = valueBegin_ >= 0 ? last_ + 1 : end;
    }
    return line;
  }

 private:
  qint64 begin_;
  qint64 s_ = -1;                             // first non-blank byte
  char c_ = 0;                                // and its value
  qint64 last_ = -1;                          // last non-blank byte so far
  qint64 eq_ = -1, lastBeforeEq_ = -1;        // the first '=' and the last non-blank byte before it
  qint64 close_ = -1, lastBeforeClose_ = -1;  // the last ']' after a leading '[', and the same
  qint64 firstAfterOpen_ = -1;                // the first non-blank byte after a leading '['
  qint64 valueBegin_ = -1;                    // the first non-blank byte after the first '='
};

// Which lines a pass looks at: every line, or those whose first bytes can begin a section line or the line
// of one of the keys. Any other line is only searched for its end. A line is looked at when its first byte
// is '[', a blank or from 0x80 up (a name may begin with a character that folds to a key's), or when it
// matches a key's first byte and, for keys of four bytes or more, its fourth byte (letters in either case)
// or has a byte from 0x80 up among its second to fourth.
class Filter {
 public:
  struct Key {
    quint8 first = 0, fourth = 0;  // folded with 0x20
    bool shorter = false;          // fewer than four bytes: the first byte decides
  };

  explicit Filter(bool all, const QStringList& keys = {}) : all_(all) {
    // The vector scan's tables: a byte b is in bucket k at a position when lo[b & 15] & hi[b >> 4] has bit
    // k. Buckets 0 to 4 hold the keys (several keys may share one), 5 '[', 6 the blanks, 7 the bytes from
    // 0x80 up; the special buckets pass any fourth byte.
    const auto put = [](quint8* lo, quint8* hi, unsigned char c, quint8 bit) {
      lo[c & 15] |= bit;
      hi[c >> 4] |= bit;
    };
    put(lo0_, hi0_, '[', 1u << 5);
    for (const char c : {' ', '\t', '\r', '\v', '\f'})
      put(lo0_, hi0_, static_cast<unsigned char>(c), 1u << 6);
    for (int n = 0; n < 16; ++n) {
      lo0_[n] |= 1u << 7;
      lo3_[n] |= 0xE0;
      hi3_[n] |= 0xE0;
    }
    for (int h = 8; h < 16; ++h) hi0_[h] |= 1u << 7;
    // The same for the AVX-512 scan, a byte's buckets in one table of the 128 ASCII bytes (bytes from 0x80
    // up are tested on their own).
    first_[static_cast<unsigned char>('[')] |= 1u << 5;
    for (const char c : {' ', '\t', '\r', '\v', '\f'}) first_[static_cast<unsigned char>(c)] |= 1u << 6;
    std::memset(fourth_, 0x60, sizeof fourth_);
    for (const QString& k : keys) {
      if (k.isEmpty()) continue;  // no line has an empty name
      bool ascii = true;
      for (const QChar ch : k) ascii = ascii && ch.unicode() < 0x80;
      if (!ascii) {
        all_ = true;
        continue;
      }
      Key key;
      key.first = quint8(k.at(0).unicode() | 0x20);
      key.shorter = k.size() < 4;
      key.fourth = key.shorter ? 0 : quint8(k.at(3).unicode() | 0x20);
      const quint8 bit = quint8(1u << (keys_.size() % 5));
      for (const quint8 c : {key.first, quint8(key.first & ~0x20)}) {
        put(lo0_, hi0_, c, bit);
        first_[c & 0x7F] |= bit;
      }
      if (key.shorter) {
        for (quint8& b : fourth_) b |= bit;
      } else {
        fourth_[key.fourth & 0x7F] |= bit;
        fourth_[key.fourth & 0x5F] |= bit;
      }
      if (key.shorter) {
        for (int n = 0; n < 16; ++n) lo3_[n] |= bit, hi3_[n] |= bit;
      } else {
        for (const quint8 c : {key.fourth, quint8(key.fourth & ~0x20)}) put(lo3_, hi3_, c, bit);
      }
      keys_.push_back(key);
    }
  }

  bool all() const { return all_; }
  const quint8* lo0() const { return lo0_; }
  const quint8* hi0() const { return hi0_; }
  const quint8* lo3() const { return lo3_; }
  const quint8* hi3() const { return hi3_; }
  const quint8* first() const { return first_; }
  const quint8* fourth() const { return fourth_; }

  // p: a line's first bytes, n of them in the window (at least four unless the text ends sooner).
  bool looksAt(const char* p, qsizetype n) const {
    if (all_) return true;
    const auto c0 = static_cast<unsigned char>(p[0]);
    if (special_[c0]) return true;
    for (const Key& k : keys_) {
      if ((c0 | 0x20) != k.first) continue;
      if (k.shorter) return true;
      if (n < 4) continue;  // too short to hold the key
      if ((p[1] | p[2] | p[3]) & 0x80) return true;
      if ((static_cast<unsigned char>(p[3]) | 0x20) == k.fourth) return true;
    }
    return false;
  }

 private:
  // The first bytes that every pass looks at: '[', the blanks, and the bytes from 0x80 up.
  static constexpr auto special_ = [] {
    std::array<bool, 256> t{};
    for (const char c : {'[', ' ', '\t', '\r', '\v', '\f'}) t[static_cast<unsigned char>(c)] = true;
    for (int c = 0x80; c < 256; ++c) t[size_t(c)] = true;
    return t;
  }();

  bool all_;
  alignas(16) quint8 lo0_[16] = {};
  alignas(16) quint8 hi0_[16] = {};
  alignas(16) quint8 lo3_[16] = {};
  alignas(16) quint8 hi3_[16] = {};
  alignas(64) quint8 first_[128] = {};
  alignas(64) quint8 fourth_[128] = {};
  std::vector<Key> keys_;
};

#if defined(__x86_64__)
// Thirty-two bytes at a time: the first and fourth byte after each line break looked up in the filter's
// bucket tables, so that a long run of lines that no pass looks at costs little more than reading it. The
// lookup accepts every line that Filter::looksAt() accepts (and a few more). Sets *found to the first line
// start looked at, or to -1 when there is none up to where it stopped (the return value, short of have).
#define AVX2 __attribute__((target("avx2")))
AVX2 inline __m256i table(const quint8* t) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(t)));
}
AVX2 inline __m256i load(const char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
// The buckets of each byte of w: lo[w & 15] & hi[w >> 4].
AVX2 inline __m256i buckets(__m256i w, __m256i lo, __m256i hi) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  return _mm256_and_si256(_mm256_shuffle_epi8(lo, _mm256_and_si256(w, nibble)),
                          _mm256_shuffle_epi8(hi, _mm256_and_si256(_mm256_srli_epi16(w, 4), nibble)));
}

// The lines looked at among the 32 line starts after the bytes p[0..31]: bit j for the line after p[j].
// Without wide, the caller knows that no byte from 0x80 up follows a break in them.
template <bool wide>
AVX2 inline unsigned lineStarts(const char* p, __m256i lo0, __m256i hi0, __m256i lo3, __m256i hi3) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i breaks = _mm256_cmpeq_epi8(load(p), _mm256_set1_epi8('\n'));
  const __m256i w3 = load(p + 4);
  __m256i fourth = buckets(w3, lo3, hi3);
  if constexpr (wide)
    fourth = _mm256_or_si256(
        fourth, _mm256_cmpgt_epi8(zero, _mm256_or_si256(_mm256_or_si256(load(p + 2), load(p + 3)), w3)));
  const __m256i hit = _mm256_and_si256(buckets(load(p + 1), lo0, hi0), fourth);
  return unsigned(_mm256_movemask_epi8(_mm256_andnot_si256(_mm256_cmpeq_epi8(hit, zero), breaks)));
}

AVX2 qsizetype scanAvx2(const char* p, qsizetype i, qsizetype have, const Filter& f, qsizetype* found) {
  const __m256i lo0 = table(f.lo0()), hi0 = table(f.hi0()), lo3 = table(f.lo3()), hi3 = table(f.hi3());
  // Sixty-four bytes at a time while the four bytes after each break are in the window, then thirty-two.
  for (; i + 68 <= have; i += 64) {
    // Text without bytes from 0x80 up, the usual case, needs no look at the second and third bytes.
    const __m256i any = _mm256_or_si256(_mm256_or_si256(load(p + i), load(p + i + 32)), load(p + i + 36));
    const quint64 mask = _mm256_movemask_epi8(any) == 0
                             ? lineStarts<false>(p + i, lo0, hi0, lo3, hi3) |
                                   quint64(lineStarts<false>(p + i + 32, lo0, hi0, lo3, hi3)) << 32
                             : lineStarts<true>(p + i, lo0, hi0, lo3, hi3) |
                                   quint64(lineStarts<true>(p + i + 32, lo0, hi0, lo3, hi3)) << 32;
    if (mask) {
      *found = i + 1 + std::countr_zero(mask);
      return i;
    }
  }
  for (; i + 36 <= have; i += 32) {
    if (const unsigned mask = lineStarts<true>(p + i, lo0, hi0, lo3, hi3)) {
      *found = i + 1 + std::countr_zero(mask);
      return i;
    }
  }
  *found = -1;
  return i;
}
#undef AVX2

#define AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))
// Sixty-four bytes at a time, each line start's first and fourth byte looked up in the filter's tables of
// the 128 ASCII bytes at once; otherwise as scanAvx2().
AVX512 qsizetype scanAvx512(const char* p, qsizetype i, qsizetype have, const Filter& f, qsizetype* found) {
  const auto load = [p](qsizetype at) AVX512 { return _mm512_loadu_si512(p + at); };
  const __m512i first0 = _mm512_load_si512(f.first()), first1 = _mm512_load_si512(f.first() + 64);
  const __m512i fourth0 = _mm512_load_si512(f.fourth()), fourth1 = _mm512_load_si512(f.fourth() + 64);
  const __m512i nl = _mm512_set1_epi8('\n');
  const __m512i keyBuckets = _mm512_set1_epi8(0x1F);
  for (; i + 68 <= have; i += 64) {  // the four bytes after each break are in the window
    const __m512i v = load(i);
    const __mmask64 breaks = _mm512_cmpeq_epi8_mask(v, nl);
    if (!breaks) continue;
    const __m512i w0 = load(i + 1), w3 = load(i + 4);
    const __m512i c0 = _mm512_permutex2var_epi8(first0, w0, first1);  // the low seven bits index
    __mmask64 hit = _mm512_test_epi8_mask(c0, _mm512_permutex2var_epi8(fourth0, w3, fourth1));
    if (_mm512_movepi8_mask(_mm512_or_si512(v, w3))) {
      // Bytes from 0x80 up: as a first byte always looked at; among the second to fourth, with a key's first.
      const __m512i rest = _mm512_or_si512(_mm512_or_si512(load(i + 2), load(i + 3)), w3);
      hit |= _mm512_movepi8_mask(w0) | (_mm512_movepi8_mask(rest) & _mm512_test_epi8_mask(c0, keyBuckets));
    }
    if (const quint64 mask = breaks & hit) {
      *found = i + 1 + std::countr_zero(mask);
      return i;
    }
  }
  *found = -1;
  return i;
}
#undef AVX512
#endif

// The window for a text: the options' (at least 16 bytes), or less for a shorter text (a text that has
// grown since it was opened is still read whole, its longer lines a piece at a time).
qsizetype windowFor(const Source& source, const ReadOptions& options) {
  return std::clamp<qint64>(source.size() + 1, 16, std::max<qsizetype>(options.window, 16));
}

// The one line loop of every reader and writer: the text read in order through a window, each line that
// the current filter looks at classified and handed to a visitor. A UTF-8 byte order mark at the start
// belongs to no line's contents. Lines end at "\n", "\r\n" or the end of the text.
class LineLoop {
 public:
  LineLoop(Source& source, const ReadOptions& options)
      : source_(source), window_(windowFor(source, options)) {
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    static const bool avx512 = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
    using Scan = ReadOptions::Scan;
    scan_ = options.scan == Scan::Fastest && avx512 ? Scan::Fastest
            : options.scan != Scan::Plain && avx2   ? Scan::Avx2
                                                    : Scan::Plain;
#endif
    buf_.resize(window_);
  }

  void setFilter(const Filter* filter) {
    filter_ = filter;
  }

  // Calls visit(line) for each line looked at, in order, until it returns false or the text ends. False
  // when the text could not be read (errno tells why).
  template <class Visit>
  bool run(Visit&& visit) {
    if (!started_) {
      started_ = true;
      if (!fill(3)) return false;
      if (have_ >= 3 && std::memcmp(buf_.data(), "\xEF\xBB\xBF", 3) == 0) at_ = bodyStart_ = 3;
    }
    for (;;) {
      if (!fill(4)) return false;
      if (at_ == have_) return true;  // the end of the text
      if (!filter_->looksAt(buf_.data() + at_, have_ - at_)) {
        if (!skip()) return false;
        continue;
      }
      Line line;
      if (!readLine(line)) return false;
      if (!visit(line)) return !failed_;
      if (failed_) return false;
    }
  }

  // Bytes [from, to) of the line: in the window when the line is held there, otherwise read again into
  // scratch. nullopt when they are more than cap bytes (cap < 0: no limit) or cannot be read.
  std::optional<QByteArrayView> bytes(const Line& line, qint64 from, qint64 to, QByteArray& scratch,
                                      qsizetype cap = -1) {
    if (cap >= 0 && to - from > cap) return std::nullopt;
    if (line.held) return QByteArrayView(line.held + (from - line.begin), qsizetype(to - from));
    scratch.resize(qsizetype(to - from));
    if (!source_.readAt(from, scratch.size(), scratch.data())) {
      failed_ = true;
      return std::nullopt;
    }
    return QByteArrayView(scratch);
  }

  // Where the text's first line begins: after a byte order mark, or at 0.
  qint64 bodyStart() const {
    return bodyStart_;
  }
  // The bytes read so far: the text's length once run() has reached its end.
  qint64 total() const {
    return base_ + have_;
  }

 private:
  // At least n bytes from at_ in the window, unless the text ends first.
  bool fill(qsizetype n) {
    if (have_ - at_ >= n || eof_) return true;
    compact();
    while (have_ - at_ < n && !eof_)
      if (!readMore()) return false;
    return true;
  }
  void compact() {
    if (at_ == 0) return;
    std::memmove(buf_.data(), buf_.data() + at_, size_t(have_ - at_));
    base_ += at_;
    have_ -= at_;
    at_ = 0;
  }
  void discard() {
    base_ += have_;
    have_ = at_ = 0;
  }
  bool readMore() {
    const qsizetype got = source_.read(buf_.data() + have_, window_ - have_);
    if (got < 0) return false;
    if (got == 0) eof_ = true;
    have_ += got;
    return true;
  }

  // The line at at_; afterwards at_ is at the next line.
  bool readLine(Line& line) {
    const qint64 begin = base_ + at_;
    qsizetype searched = at_;
    for (;;) {
      const void* nl = std::memchr(buf_.data() + searched, '\n', size_t(have_ - searched));
      if (nl || eof_) {
        const qsizetype stop = nl ? static_cast<const char*>(nl) - buf_.data() : have_;
        Classifier c(begin);
        c.feed(buf_.data() + at_, stop - at_, begin);
        const bool cr = nl && stop > at_ && buf_[stop - 1] == '\r';
        line = c.finish(base_ + stop - cr, base_ + stop + (nl ? 1 : 0));
        line.held = buf_.data() + at_;
        at_ = nl ? stop + 1 : stop;
        return true;
      }
      if (at_ == 0 && have_ == window_) break;  // the line is longer than the window
      searched = have_ - at_;
      compact();
      if (!readMore()) return false;
    }
    // A line longer than the window: classified a window at a time.
    Classifier c(begin);
    bool cr = false;
    for (;;) {
      const void* nl = std::memchr(buf_.data() + at_, '\n', size_t(have_ - at_));
      const qsizetype stop = nl ? static_cast<const char*>(nl) - buf_.data() : have_;
      c.feed(buf_.data() + at_, stop - at_, base_ + at_);
      if (stop > at_) cr = buf_[stop - 1] == '\r';
      if (nl) {
        line = c.finish(base_ + stop - cr, base_ + stop + 1);
        at_ = stop + 1;
        return true;
      }
      if (eof_) {
        line = c.finish(base_ + have_, base_ + have_);
        at_ = have_;
        return true;
      }
      discard();
      if (!readMore()) return false;
    }
  }

  // From inside a line that is not looked at to the start of the next line that is, or to the end.
  bool skip() {
    for (;;) {
      qsizetype i = at_;
#if defined(__x86_64__)
      if (scan_ != ReadOptions::Scan::Plain && !filter_->all()) {
        qsizetype found;
        i = scan_ == ReadOptions::Scan::Avx2 ? scanAvx2(buf_.data(), i, have_, *filter_, &found)
                                             : scanAvx512(buf_.data(), i, have_, *filter_, &found);
        if (found >= 0) {
          at_ = found;
          return true;
        }
      }
#endif
      const void* nl = std::memchr(buf_.data() + i, '\n', size_t(have_ - i));
      if (!nl) {
        if (eof_) {
          at_ = have_;
          return true;
        }
        discard();
        if (!readMore()) return false;
        continue;
      }
      at_ = static_cast<const char*>(nl) - buf_.data() + 1;
      if (!fill(4)) return false;
      if (at_ == have_ || filter_->looksAt(buf_.data() + at_, have_ - at_)) return true;
    }
  }

  Source& source_;
  const qsizetype window_;
  ReadOptions::Scan scan_ = ReadOptions::Scan::Plain;  // Fastest: AVX-512
  QByteArray buf_;
  const Filter* filter_ = nullptr;
  qint64 base_ = 0;     // offset of the window's first byte in the text
  qsizetype have_ = 0;  // bytes in the window
  qsizetype at_ = 0;    // the next line's first byte in the window
  qint64 bodyStart_ = 0;
  bool started_ = false, eof_ = false, failed_ = false;
};

}  // namespace

namespace {

// The raw values of keys in section (the reading rules; quotes removed); nullopt for all when the text
// cannot be read.
std::optional<std::vector<std::optional<QByteArray>>> findAll(Source& source, const QString& section,
                                                              const QStringList& keys,
                                                              const ReadOptions& options) {
  const QString wantSection = section.trimmed();
  QStringList wantKeys;
  for (const QString& k : keys) wantKeys << k.trimmed();
  std::vector<std::optional<QByteArray>> found(size_t(keys.size()));
  qsizetype missing = keys.size();
  if (missing == 0) return found;
  static const Filter sections(false);
  const Filter entries(false, wantKeys);
  const qsizetype sectionCap = nameCap({wantSection}), keyCap = nameCap(wantKeys);
  LineLoop loop(source, options);
  loop.setFilter(&sections);
  bool inSection = false;
  QByteArray scratch, valueScratch;
  const bool ok = loop.run([&](const Line& line) {
    if (line.kind == Line::Kind::Section) {
      if (inSection) return false;  // only the first section of that name counts
      const auto name = loop.bytes(line, line.nameBegin, line.nameEnd, scratch, sectionCap);
      inSection = name && sameName(*name, wantSection);
      if (inSection) loop.setFilter(&entries);
      return true;
    }
    if (!inSection || line.kind != Line::Kind::Entry) return true;
    const auto name = loop.bytes(line, line.nameBegin, line.nameEnd, scratch, keyCap);
    if (!name) return true;
    for (qsizetype i = 0; i < wantKeys.size(); ++i) {
      if (found[size_t(i)] || !sameName(*name, wantKeys[i])) continue;
      const auto value = loop.bytes(line, line.valueBegin, line.valueEnd, valueScratch);
      if (!value) return false;
      found[size_t(i)] = unquoted(*value).toByteArray();
      --missing;
    }
    return missing > 0;
  });
  if (!ok) return std::nullopt;
  return found;
}

// One change of a write: the bytes [at, until) of the old text give way to insert.
struct Edit {
  qint64 at = 0, until = 0;
  QByteArray insert;
};

// Where entries go in the text (the writing rules), found in one pass; nullopt when the text cannot be read.
// Entries that name the same key are merged (the later value wins), as applying them in order would.
std::optional<std::vector<Edit>> planWrite(Source& source, const QString& section,
                                           const std::vector<std::pair<QString, QString>>& entries,
                                           const ReadOptions& options) {
  const QString wantSection = section.trimmed();
  QStringList keys;
  QList<QByteArray> values;
  for (const auto& [key, value] : entries) {
    const QString k = key.trimmed();
    const auto same =
        std::find_if(keys.begin(), keys.end(), [&](const QString& s) { return text::SameNoCase(s, k); });
    if (same != keys.end()) {
      values[same - keys.begin()] = value.toUtf8();
      continue;
    }
    keys << k;
    values << value.toUtf8();
  }
  static const Filter all(true), sections(false);
  const qsizetype sectionCap = nameCap({wantSection}), keyCap = nameCap(keys);
  LineLoop loop(source, options);
  loop.setFilter(&all);  // the first line gives the line-break style
  QByteArray eol, scratch;
  bool first = true, inSection = false, sectionFound = false;
  Line lastInSection;
  std::vector<std::optional<Line>> keyLines(size_t(keys.size()));
  qsizetype missing = keys.size();
  const bool ok = loop.run([&](const Line& line) {
    if (first) {
      first = false;
      if (line.next - line.end == 2) eol = "\r\n";
      if (line.next - line.end == 1) eol = "\n";
      loop.setFilter(&sections);
    }
    if (line.kind == Line::Kind::Section) {
      if (inSection) return false;  // the section has ended
      const auto name = loop.bytes(line, line.nameBegin, line.nameEnd, scratch, sectionCap);
      if (!sectionFound && name && sameName(*name, wantSection)) {
        inSection = sectionFound = true;
        lastInSection = line;
        loop.setFilter(&all);
      }
      return true;
    }
    if (!inSection || line.kind == Line::Kind::Blank) return true;
    lastInSection = line;
    if (line.kind != Line::Kind::Entry) return true;
    const auto name = loop.bytes(line, line.nameBegin, line.nameEnd, scratch, keyCap);
    if (!name) return true;
    const QByteArray stored = name->toByteArray();
    for (qsizetype i = 0; i < keys.size(); ++i) {
      if (keyLines[size_t(i)] || !sameName(stored, keys[i])) continue;
      keyLines[size_t(i)] = line;
      --missing;
      break;  // a line holds one key: the others that match it were merged above
    }
    return missing > 0;
  });
  if (!ok) return std::nullopt;
  // A text of one line without a break: a break is added after it, in "\n". Had the line ended in "\r", the
  // first line now ends in "\r\n", and the keys added after the first follow that style, as they would if
  // the entries were applied one at a time.
  QByteArray later = eol.isEmpty() ? QByteArray("\n") : eol;
  if (eol.isEmpty() && loop.total() > loop.bodyStart()) {
    char c = 0;
    if (!source.readAt(loop.total() - 1, 1, &c)) return std::nullopt;
    if (c == '\r') later = "\r\n";
  }
  if (eol.isEmpty()) eol = "\n";
  std::vector<Edit> edits;
  QByteArray added;
  for (qsizetype i = 0; i < keys.size(); ++i) {
    const auto& l = keyLines[size_t(i)];
    if (!l) {
      added += keys[i].toUtf8() + '=' + values[i] + (added.isEmpty() ? eol : later);
      continue;
    }
    qint64 until = l->end;
    // The text's last line, without a break and ending in "\r": a key added before this one has put a "\n"
    // after it, that "\r" has become part of the break, and the new value keeps it.
    if (!added.isEmpty() && l->next == l->end && eol == "\n") {
      char c = 0;
      if (!source.readAt(l->end - 1, 1, &c)) return std::nullopt;
      if (c == '\r') --until;
    }
    edits.push_back({std::min(l->valueBegin, until), until, values[i]});
  }
  if (!added.isEmpty() && sectionFound) {
    const qint64 at = lastInSection.next;
    if (lastInSection.next == lastInSection.end) added.prepend(eol);  // the last line had no line break
    edits.push_back({at, at, added});
  } else if (!added.isEmpty()) {
    // The section is missing, so the pass read the whole text. The new section follows a blank line; the
    // text's last line tells whether there is one.
    const qint64 size = loop.total(), body = loop.bodyStart();
    QByteArray before;
    if (size > body) {
      char c = 0;
      if (!source.readAt(size - 1, 1, &c)) return std::nullopt;
      const bool endsWithBreak = c == '\n';
      if (!endsWithBreak) before += eol;
      // Back from the end of the last line's contents, over blanks, to a line break or the body's start.
      bool blank = true, stop = false;
      char chunk[4096];
      for (qint64 end = size - (endsWithBreak ? 1 : 0); end > body && blank && !stop;) {
        const qint64 from = std::max(body, end - qint64(sizeof chunk));
        if (!source.readAt(from, qsizetype(end - from), chunk)) return std::nullopt;
        for (qsizetype j = qsizetype(end - from); j > 0 && blank && !stop;) {
          const char b = chunk[--j];
          stop = b == '\n';
          blank = stop || isBlank(b);
        }
        end = from;
      }
      if (!blank) before += eol;
    }
    edits.push_back({size, size, before + '[' + wantSection.toUtf8() + ']' + eol + added});
  }
  std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at < b.at; });
  return edits;
}

// Copies the text with edits applied to out or to writer, through a window. The text must still have the
// size it had when it was opened.
atomicfile::Result copyEdited(Source& source, const std::vector<Edit>& edits, const ReadOptions& options,
                              atomicfile::Writer* writer, QByteArray* out) {
  const atomicfile::Result changed{EAGAIN, "The file changed while it was written"};
  if (!source.rewind()) return {errno, errnoText(errno)};
  QByteArray buf(windowFor(source, options), Qt::Uninitialized);
  qint64 pos = 0;
  atomicfile::Result failure;
  const auto write = [&](const char* p, qsizetype n) {
    if (out) {
      out->append(p, n);
      return true;
    }
    if (writer->write(p, size_t(n))) return true;
    failure = writer->result();
    return false;
  };
  // Passes count bytes on to write (or drops them); count < 0: up to the end of the text.
  const auto pass = [&](qint64 count, bool keep) {
    while (count != 0) {
      const qint64 want = count < 0 ? buf.size() : std::min<qint64>(count, buf.size());
      const qsizetype got = source.read(buf.data(), qsizetype(want));
      if (got < 0) {
        failure = {errno, errnoText(errno)};
        return false;
      }
      if (got == 0) {
        if (count < 0) return true;
        failure = changed;
        return false;
      }
      if (keep && !write(buf.constData(), got)) return false;
      if (count > 0) count -= got;
      pos += got;
    }
    return true;
  };
  for (const Edit& e : edits)
    if (!pass(e.at - pos, true) || !write(e.insert.constData(), e.insert.size()) ||
        !pass(e.until - e.at, false))
      return failure;
  if (!pass(-1, true)) return failure;
  if (pos != source.size()) return changed;
  return {};
}

QByteArray withValues(QByteArrayView bytes, const QString& section,
                      const std::vector<std::pair<QString, QString>>& entries, const ReadOptions& options) {
  MemorySource source(bytes);
  const auto edits = planWrite(source, section, entries, options);
  QByteArray out;
  if (!edits) return out;
  qsizetype grow = 0;
  for (const Edit& e : *edits) grow += e.insert.size();
  out.reserve(bytes.size() + grow);
  copyEdited(source, *edits, options, nullptr, &out);
  return out;
}

}  // namespace

std::optional<QByteArray> Find(QByteArrayView bytes, const QString& section, const QString& key,
                               const ReadOptions& options) {
  return FindAll(bytes, section, {key}, options)[0];
}

std::vector<std::optional<QByteArray>> FindAll(QByteArrayView bytes, const QString& section,
                                               const QStringList& keys, const ReadOptions& options) {
  MemorySource source(bytes);
  return findAll(source, section, keys, options)
      .value_or(std::vector<std::optional<QByteArray>>(size_t(keys.size())));
}

QByteArray WithValue(QByteArrayView bytes, const QString& section, const QString& key, const QString& value,
                     const ReadOptions& options) {
  return withValues(bytes, section, {{key, value}}, options);
}

QByteArray WithValues(QByteArrayView bytes, const QString& section,
                      const std::vector<std::pair<QString, QString>>& entries, const ReadOptions& options) {
  return withValues(bytes, section, entries, options);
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

const QByteArrayView kNoText;

// The file as a source of text; an empty text when it is missing; nullptr when it exists but cannot be
// read, with *why (if given) saying why. Only a regular file is read, and it is opened without blocking: a
// named pipe or a device at the path would otherwise hang the reader.
std::unique_ptr<Source> openText(const QString& file, atomicfile::Result* why = nullptr) {
  const auto fail = [why](int error, const char* message = nullptr) {
    if (why) *why = {error, message ? message : profile::errnoText(error)};
    return std::unique_ptr<Source>();
  };
  const int fd = open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return errno == ENOENT || errno == ENOTDIR ? std::make_unique<MemorySource>(kNoText) : fail(errno);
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
  return std::make_unique<FileSource>(fd, qint64(st.st_size));
}

}  // namespace

QString ReadProfileString(const QString& file, const QString& section, const QString& key,
                          const QString& deflt) {
  const auto value = ReadProfileValues(file, section, {key})[0];
  return value ? text::DecodeUtf8OrCp1252(*value) : deflt;
}

qint32 ReadProfileInt(const QString& file, const QString& section, const QString& key, qint32 deflt) {
  const auto value = ReadProfileValues(file, section, {key})[0];
  if (!value) return deflt;
  return profile::ParseInt(*value).value_or(deflt);
}

bool WriteProfileString(const QString& file, const QString& section, const QString& key,
                        const QString& value) {
  if (!profile::Storable(section, key, value)) return false;
  return WriteProfileStrings(file, section, {{key, value}}).ok();
}

std::vector<std::optional<QByteArray>> ReadProfileValues(const QString& file, const QString& section,
                                                         const QStringList& keys,
                                                         const ReadOptions& options) {
  std::vector<std::optional<QByteArray>> none(size_t(keys.size()));
  const auto source = openText(file);
  if (!source) return none;
  return findAll(*source, section, keys, options).value_or(none);
}

atomicfile::Result WriteProfileStrings(const QString& file, const QString& section,
                                       const std::vector<std::pair<QString, QString>>& entries,
                                       const ReadOptions& options) {
  for (const auto& [key, value] : entries) {
    if (profile::HasControlCharacter(value)) return {EINVAL, "The text holds a control character"};
    if (!profile::Storable(section, key, value))
      return {EINVAL, "The name cannot be stored in a profile file"};
  }
  atomicfile::Result why;
  const auto source = openText(file, &why);
  if (!source) return why;  // never replace a file whose contents could not be kept
  const auto edits = planWrite(*source, section, entries, options);
  if (!edits) return {errno, errnoText(errno)};
  atomicfile::Writer writer(atomicfile::PathOf(file));
  if (const atomicfile::Result r = writer.open(); !r.ok()) return r;
  if (const atomicfile::Result r = copyEdited(*source, *edits, options, &writer, nullptr); !r.ok()) {
    writer.cancel();
    return r;
  }
  return writer.commit();
}

}  // namespace profile
