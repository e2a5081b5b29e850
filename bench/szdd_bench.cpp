// SZDD codec speed and size, each against an independent codec in the same run:
//   expansion against libmspack's SZDD decompressor (both from memory to memory),
//   compression against Debian's mscompress, output size against mscompress's.
// Inputs: a 32 MiB text-like and a 32 MiB executable-like file, generated here from a fixed seed.
// mscompress makes one system call per byte (about 1 MB/s), so it runs on a 2 MiB slice of each input and its
// rate is taken from that slice; the sizes are compared on the same slice. MB are 10^6 bytes.
#include <mspack.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "bytes.h"
#include "szdd.h"

namespace {

constexpr qsizetype kInputSize = 32 << 20;
constexpr qsizetype kSliceSize = 2 << 20;
constexpr int kRepeats = 3;

double seconds(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Best of kRepeats: the machine's speed drifts, the best run is the least disturbed.
double bestSeconds(const std::function<void()>& f) {
  double best = 1e100;
  for (int i = 0; i < kRepeats; ++i) best = std::min(best, seconds(f));
  return best;
}

double mbPerSecond(qsizetype bytes, double s) {
  return double(bytes) / 1e6 / s;
}

// Words of a made-up language with a Zipf-like frequency, in sentences and wrapped lines.
QByteArray textLike(qsizetype n) {
  QRandomGenerator g(1);
  static const char* syllables[] = {"ta", "ne", "ro", "si", "ku", "ma", "le", "po", "an", "er", "in", "on",
                                    "st", "th", "qu", "ve", "di", "ca", "mo", "ru", "sh", "el", "or", "is"};
  std::vector<QByteArray> words;
  for (int i = 0; i < 3000; ++i) {
    QByteArray w;
    for (int k = 1 + int(g.bounded(3)) + (i > 200 ? 1 : 0); k > 0; --k) w += syllables[g.bounded(24)];
    words.push_back(w);
  }
  QByteArray t;
  t.reserve(n + 200);
  int column = 0;
  bool capital = true;
  while (t.size() < n) {
    // Zipf: rank ~ exp(uniform * log(count)).
    const auto rank = qsizetype(std::exp(g.generateDouble() * std::log(double(words.size())))) - 1;
    QByteArray w = g.bounded(40) == 0 ? QByteArray::number(g.bounded(2024)) : words[size_t(rank)];
    if (capital) w[0] = char(std::toupper(uchar(w[0])));
    capital = false;
    const int punct = int(g.bounded(16));
    if (punct == 0) {
      w += '.';
      capital = true;
    } else if (punct == 1) {
      w += ',';
    }
    if (column + w.size() > 72) {
      t += '\n';
      column = 0;
    } else if (column > 0) {
      t += ' ';
      ++column;
    }
    t += w;
    column += int(w.size());
  }
  t.truncate(n);
  return t;
}

// Something like a linked program: code made of common instruction shapes with skewed operands, padding,
// string tables, pointer tables and zero-filled stretches, in modules of 1 MiB.
QByteArray executableLike(qsizetype n) {
  QRandomGenerator g(2);
  struct Shape {
    const char* fixed;
    int fixedLen;
    int operandLen;
  };
  static const Shape shapes[] = {
      {"\x48\x89\xE5", 3, 0}, {"\x55", 1, 0},
      {"\xC3", 1, 0},         {"\x48\x8B\x45", 3, 1},
      {"\x48\x89\x45", 3, 1}, {"\x8B\x45", 2, 1},
      {"\x89\x45", 2, 1},     {"\xE8", 1, 4},
      {"\xE9", 1, 4},         {"\x74", 1, 1},
      {"\x75", 1, 1},         {"\x48\x83\xEC", 3, 1},
      {"\x48\x83\xC4", 3, 1}, {"\x31\xC0", 2, 0},
      {"\x48\x8D\x05", 3, 4}, {"\x0F\x84", 2, 4},
      {"\x48\x8B\x7D", 3, 1}, {"\x41\x54", 2, 0},
      {"\x5D", 1, 0},         {"\xB8", 1, 4},
      {"\x48\x85\xC0", 3, 0}, {"\x0F\x1F\x44\x00\x00", 5, 0},
  };
  auto operand = [&](QByteArray& out, int len) {
    // Small displacements and near calls: low bytes vary, high bytes are mostly 0x00 or 0xFF.
    const bool negative = g.bounded(3) == 0;
    for (int i = 0; i < len; ++i)
      out += char(i == 0                          ? g.bounded(256)
                  : (i == 1 && g.bounded(4) == 0) ? g.bounded(256)
                  : negative                      ? 0xFF
                                                  : 0);
  };
  const QByteArray prose = textLike(1 << 20).replace('\n', ' ');
  QByteArray x;
  x.reserve(n + (1 << 20));
  quint64 address = 0x401000;
  while (x.size() < n) {
    const qsizetype module = x.size();
    while (x.size() - module < 600 * 1024) {  // code: functions of 20..200 instructions, aligned with int3
      for (int k = 20 + int(g.bounded(180)); k > 0; --k) {
        const Shape& s = shapes[g.bounded(int(std::size(shapes)))];
        x.append(s.fixed, s.fixedLen);
        operand(x, s.operandLen);
      }
      while (x.size() % 16) x += char(0xCC);
    }
    while (x.size() - module < 760 * 1024) {  // read-only strings
      x += prose.mid(g.bounded(int(prose.size()) - 64), 8 + g.bounded(40));
      x += '\0';
    }
    while (x.size() - module < 900 * 1024) {  // pointer tables
      address += 8 * (1 + g.bounded(6));
      for (int i = 0; i < 8; ++i) x += char(address >> (8 * i));
    }
    x += QByteArray(1024 * 1024 - (x.size() - module), '\0');  // zero fill to the module's end
  }
  x.truncate(n);
  return x;
}

// libmspack over memory: "in" reads the compressed buffer, "out" appends to the output buffer.
struct MemFile {
  QByteArray* data;
  qsizetype pos;
  bool write;
};
QByteArray* g_msIn = nullptr;
QByteArray* g_msOut = nullptr;

mspack_file* msOpen(mspack_system*, const char* name, int mode) {
  const bool write = mode != MSPACK_SYS_OPEN_READ;
  return reinterpret_cast<mspack_file*>(
      new MemFile{std::strcmp(name, "in") == 0 ? g_msIn : g_msOut, 0, write});
}
void msClose(mspack_file* f) {
  delete reinterpret_cast<MemFile*>(f);
}
int msRead(mspack_file* f, void* buf, int bytes) {
  auto* m = reinterpret_cast<MemFile*>(f);
  const int n = int(std::min<qsizetype>(bytes, m->data->size() - m->pos));
  if (n <= 0) return 0;
  std::memcpy(buf, m->data->constData() + m->pos, size_t(n));
  m->pos += n;
  return n;
}
int msWrite(mspack_file* f, void* buf, int bytes) {
  reinterpret_cast<MemFile*>(f)->data->append(static_cast<const char*>(buf), bytes);
  return bytes;
}
int msSeek(mspack_file* f, off_t offset, int mode) {
  auto* m = reinterpret_cast<MemFile*>(f);
  const qsizetype base = mode == MSPACK_SYS_SEEK_START ? 0
                         : mode == MSPACK_SYS_SEEK_CUR ? m->pos
                                                       : m->data->size();
  if (base + offset < 0 || base + offset > m->data->size()) return -1;
  m->pos = qsizetype(base + offset);
  return 0;
}
off_t msTell(mspack_file* f) {
  return off_t(reinterpret_cast<MemFile*>(f)->pos);
}
void msMessage(mspack_file*, const char*, ...) {}
void* msAlloc(mspack_system*, size_t bytes) {
  return std::malloc(bytes);
}
void msFree(void* p) {
  std::free(p);
}
void msCopy(void* src, void* dst, size_t bytes) {
  std::memmove(dst, src, bytes);
}
mspack_system g_memorySystem = {msOpen,    msClose, msRead, msWrite, msSeek, msTell,
                                msMessage, msAlloc, msFree, msCopy,  nullptr};

QByteArray ourCompress(const QByteArray& data) {
  QByteArray out;
  out.reserve(data.size() / 2);
  bytes::MemorySink sink(out);
  if (szdd::compress(data, sink) < 0) std::abort();
  return out;
}

QByteArray ourExpand(const QByteArray& packed, qsizetype expected) {
  QByteArray out;
  out.reserve(expected);
  bytes::MemorySource src(packed);
  bytes::MemorySink sink(out);
  if (szdd::expand(src, sink) != expected) std::abort();
  return out;
}

QByteArray mspackExpand(QByteArray& packed, qsizetype expected) {
  QByteArray out;
  out.reserve(expected);
  g_msIn = &packed;
  g_msOut = &out;
  msszdd_decompressor* d = mspack_create_szdd_decompressor(&g_memorySystem);
  msszddd_header* h = d->open(d, "in");
  if (!h || d->extract(d, h, "out") != MSPACK_ERR_OK) std::abort();
  d->close(d, h);
  mspack_destroy_szdd_decompressor(d);
  return out;
}

// Runs mscompress on data in a fresh directory: its output and the seconds it took.
std::pair<QByteArray, double> mscompress(const QString& program, const QByteArray& data) {
  QTemporaryDir dir;
  QFile in(dir.filePath("slice.bin"));
  if (!in.open(QIODevice::WriteOnly) || in.write(data) != data.size()) std::abort();
  in.close();
  QProcess p;
  p.setWorkingDirectory(dir.path());
  double s = seconds([&] {
    p.start(program, {"slice.bin"});
    p.waitForFinished(600000);
  });
  QFile out(dir.filePath("slice.bin_"));
  if (p.exitCode() != 0 || !out.open(QIODevice::ReadOnly)) std::abort();
  return {out.readAll(), s};
}

void line(const char* name, double value, const char* unit, const char* baseline, double base,
          const char* baseUnit, double ratio) {
  std::printf("%s: %.1f %s; baseline %s: %.1f %s; ratio %.2f\n", name, value, unit, baseline, base, baseUnit,
              ratio);
  std::fflush(stdout);
}

}  // namespace

int main() {
  const QString program = QStandardPaths::findExecutable("mscompress");
  if (program.isEmpty()) {
    std::fputs("bench_szdd: mscompress is missing (Debian package mscompress)\n", stderr);
    return 1;
  }
  const std::pair<const char*, QByteArray> inputs[] = {{"text", textLike(kInputSize)},
                                                       {"exe", executableLike(kInputSize)}};
  for (const auto& input : inputs) {
    const char* kind = input.first;
    const QByteArray& data = input.second;
    const QByteArray name = QByteArray("szdd_") + kind;
    QByteArray packed;
    const double tCompress = bestSeconds([&] { packed = ourCompress(data); });
    QByteArray check;
    const double tExpand = bestSeconds([&] { check = ourExpand(packed, data.size()); });
    if (check != data) std::abort();
    const double tMspack = bestSeconds([&] { check = mspackExpand(packed, data.size()); });
    if (check != data) std::abort();

    const QByteArray slice = data.left(kSliceSize);
    auto [theirs, tTheirs] = mscompress(program, slice);
    const QByteArray ours = ourCompress(slice);
    if (ourExpand(theirs, slice.size()) != slice) std::abort();

    const double expandRate = mbPerSecond(data.size(), tExpand),
                 mspackRate = mbPerSecond(data.size(), tMspack);
    line(name + "_expand", expandRate, "MB/s", "libmspack expand", mspackRate, "MB/s",
         expandRate / mspackRate);
    const double compressRate = mbPerSecond(data.size(), tCompress),
                 theirRate = mbPerSecond(slice.size(), tTheirs);
    line(name + "_compress", compressRate, "MB/s", "mscompress (2 MiB slice)", theirRate, "MB/s",
         compressRate / theirRate);
    line(name + "_size_2mib", double(ours.size()), "bytes", "mscompress", double(theirs.size()), "bytes",
         double(ours.size()) / double(theirs.size()));
    std::printf("%s_size_32mib: %.1f%% of the input (%lld bytes)\n", name.constData(),
                100.0 * double(packed.size()) / double(data.size()), qlonglong(packed.size()));
  }
  return 0;
}
