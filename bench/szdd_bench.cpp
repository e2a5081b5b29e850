// SZDD codec speed, size and memory, each against a baseline in the same run:
//  - expansion against libmspack's SZDD decompressor, from memory to memory (its write callback copies into
//    a buffer sized in advance, as ours writes) and from file to file (libmspack's own file I/O against
//    LZCopy on files);
//  - compression against the whole-buffer compressor it replaced (tests/platform/szdd/lzss_oracle.cpp), in
//    memory, and against Debian's mscompress for speed and output size;
//  - the szdd tool, run as a child, from 1 KiB to 256 MiB: MB/s (wall time, process start included) and peak
//    resident memory (ru_maxrss) against the same tool on an empty input.
// Pairs run interleaved; each figure is the median of 11 rounds (of fewer for the tool's largest inputs).
// Inputs: a 32 MiB text-like and a 32 MiB executable-like file, generated here from a fixed seed; the tool's
// larger input repeats the text, further apart than the window reaches.
// mscompress makes one system call per byte (about 1 MB/s), so it runs on a 2 MiB slice of each input and its
// rate is taken from that slice; the sizes are compared on the same slice. MB are 10^6 bytes.
#include <mspack.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "bytes.h"
#include "lzss_oracle.h"
#include "measure.h"
#include "szdd.h"

namespace {

constexpr qsizetype kInputSize = 32 << 20;
constexpr qsizetype kSliceSize = 2 << 20;
constexpr int kRounds = 11;

double seconds(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double mbPerSecond(qsizetype bytes, double s) {
  return double(bytes) / 1e6 / s;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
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

// libmspack over memory: "in" reads the compressed buffer, "out" copies into a buffer sized in advance.
struct MemFile {
  char* data;
  qsizetype size;  // of the data ("in") or of the room ("out")
  qsizetype pos;
};
QByteArray* g_msIn = nullptr;
QByteArray* g_msOut = nullptr;  // resized to the expected length before the run

mspack_file* msOpen(mspack_system*, const char* name, int) {
  QByteArray* b = std::strcmp(name, "in") == 0 ? g_msIn : g_msOut;
  return reinterpret_cast<mspack_file*>(new MemFile{b->data(), b->size(), 0});
}
void msClose(mspack_file* f) {
  delete reinterpret_cast<MemFile*>(f);
}
int msRead(mspack_file* f, void* buf, int bytes) {
  auto* m = reinterpret_cast<MemFile*>(f);
  const int n = int(std::min<qsizetype>(bytes, m->size - m->pos));
  if (n <= 0) return 0;
  std::memcpy(buf, m->data + m->pos, size_t(n));
  m->pos += n;
  return n;
}
int msWrite(mspack_file* f, void* buf, int bytes) {
  auto* m = reinterpret_cast<MemFile*>(f);
  if (bytes > m->size - m->pos) return -1;
  std::memcpy(m->data + m->pos, buf, size_t(bytes));
  m->pos += bytes;
  return bytes;
}
int msSeek(mspack_file* f, off_t offset, int mode) {
  auto* m = reinterpret_cast<MemFile*>(f);
  const qsizetype base = mode == MSPACK_SYS_SEEK_START ? 0 : mode == MSPACK_SYS_SEEK_CUR ? m->pos : m->size;
  if (base + offset < 0 || base + offset > m->size) return -1;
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
  if (szdd::Compress(data, sink) < 0) std::abort();
  return out;
}

// The former compressor: the same header, then the stream from the whole input at once.
QByteArray oracleCompress(const QByteArray& data) {
  QByteArray out;
  out.reserve(data.size() / 2);
  bytes::MemorySink sink(out);
  if (szdd::Compress(QByteArrayView(), sink) < 0) std::abort();  // a header, patched below
  for (int i = 0; i < 4; ++i) out[10 + i] = char(quint32(data.size()) >> (8 * i));
  if (!lzss_oracle::Compress(data, sink)) std::abort();
  return out;
}

void ourExpand(const QByteArray& packed, QByteArray& out, qsizetype expected) {
  out.clear();
  out.reserve(expected);
  bytes::MemorySource src(packed);
  bytes::MemorySink sink(out);
  if (szdd::Expand(src, sink) != expected) std::abort();
}

void mspackExpand(QByteArray& packed, QByteArray& out, qsizetype expected) {
  out.resize(expected);
  g_msIn = &packed;
  g_msOut = &out;
  msszdd_decompressor* d = mspack_create_szdd_decompressor(&g_memorySystem);
  msszddd_header* h = d->open(d, "in");
  if (!h || d->extract(d, h, "out") != MSPACK_ERR_OK) std::abort();
  d->close(d, h);
  mspack_destroy_szdd_decompressor(d);
}

void ourExpandFile(const QString& in, const QString& out) {
  QFile src(in), dst(out);
  if (!src.open(QIODevice::ReadOnly) || !dst.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
  if (LZCopy(src, dst) < 0 || !dst.flush()) std::abort();
}

void mspackExpandFile(const QString& in, const QString& out) {
  msszdd_decompressor* d = mspack_create_szdd_decompressor(nullptr);  // libmspack's own file I/O
  const QByteArray inName = QFile::encodeName(in), outName = QFile::encodeName(out);
  msszddd_header* h = d->open(d, inName.constData());
  if (!h || d->extract(d, h, outName.constData()) != MSPACK_ERR_OK) std::abort();
  d->close(d, h);
  mspack_destroy_szdd_decompressor(d);
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) std::abort();
  return f.readAll();
}

void writeFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size()) std::abort();
}

// Runs mscompress on data in a fresh directory: its output and the seconds it took.
std::pair<QByteArray, double> mscompress(const QString& program, const QByteArray& data) {
  QTemporaryDir dir;
  writeFile(dir.filePath("slice.bin"), data);
  QProcess p;
  p.setWorkingDirectory(dir.path());
  double s = seconds([&] {
    p.start(program, {"slice.bin"});
    p.waitForFinished(600000);
  });
  if (p.exitCode() != 0) std::abort();
  return {readFile(dir.filePath("slice.bin_")), s};
}

void line(const QByteArray& name, double value, const char* unit, const char* baseline, double base,
          const char* baseUnit, double ratio) {
  std::printf("%s: %.1f %s; baseline %s: %.1f %s; ratio %.2f\n", name.constData(), value, unit, baseline,
              base, baseUnit, ratio);
  std::fflush(stdout);
}

// Median rates in MB/s of a pair of variants measured by bench::Measure (µs per run).
std::pair<double, double> pairRates(std::vector<bench::Variant>& v, qsizetype bytes) {
  bench::Measure(v, kRounds, 1);
  return {double(bytes) / v[0].median(), double(bytes) / v[1].median()};
}

// Runs the szdd tool for main(). A forked child's peak memory counts the parent's pages it shares until its
// exec, so the tool is started by a launcher forked before the inputs are made, while this process is small.
class Launcher {
 public:
  void start() {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      close(in[1]);
      close(out[0]);
      serve(in[0], out[1]);
      _exit(0);
    }
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  // One run: wall seconds and peak resident memory in KiB.
  std::pair<double, long> run(const QStringList& args) {
    QByteArray request;
    for (const QString& a : args) request += QFile::encodeName(a) + '\0';
    const quint32 n = quint32(request.size());
    Result r{};
    if (write(to_, &n, sizeof n) != sizeof n || write(to_, request.data(), n) != qint64(n) ||
        read(from_, &r, sizeof r) != sizeof r || !r.ok)
      std::abort();
    return {r.seconds, r.maxKiB};
  }
  void stop() {
    close(to_);
    waitpid(pid_, nullptr, 0);
  }

 private:
  struct Result {
    double seconds;
    long maxKiB;
    bool ok;
  };
  static void serve(int from, int to) {
    quint32 n = 0;
    while (read(from, &n, sizeof n) == sizeof n) {
      std::vector<char> request(n);
      if (read(from, request.data(), n) != qint64(n)) return;
      std::vector<char*> argv{const_cast<char*>(SZDD_TOOL)};
      for (size_t i = 0; i < n; i += std::strlen(request.data() + i) + 1) argv.push_back(request.data() + i);
      argv.push_back(nullptr);
      const auto t0 = std::chrono::steady_clock::now();
      const pid_t pid = fork();
      if (pid == 0) {
        execv(argv[0], argv.data());
        _exit(127);
      }
      int status = 0;
      rusage ru{};
      wait4(pid, &status, 0, &ru);
      const Result r{std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(),
                     ru.ru_maxrss, WIFEXITED(status) && WEXITSTATUS(status) == 0};
      if (write(to, &r, sizeof r) != sizeof r) return;
    }
  }
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
};

Launcher g_launcher;

struct ToolFigures {
  double compressS, expandS, compressKiB, expandKiB;
};

// The tool on data, runs times each way in turn: medians.
ToolFigures toolFigures(const QTemporaryDir& dir, const QByteArray& data, int runs) {
  const QString in = dir.filePath("tool.in"), packed = dir.filePath("tool.sz"),
                out = dir.filePath("tool.out");
  writeFile(in, data);
  std::vector<double> cs, es, cm, em;
  for (int r = 0; r < runs; ++r) {
    auto [c, cKiB] = g_launcher.run({"compress", in, packed});
    auto [e, eKiB] = g_launcher.run({"expand", packed, out});
    cs.push_back(c);
    es.push_back(e);
    cm.push_back(double(cKiB));
    em.push_back(double(eKiB));
  }
  if (QFileInfo(out).size() != data.size() || readFile(out) != data) std::abort();
  QFile::remove(in);
  QFile::remove(packed);
  QFile::remove(out);
  return {median(cs), median(es), median(cm), median(em)};
}

}  // namespace

int main() {
  g_launcher.start();
  const QString program = QStandardPaths::findExecutable("mscompress");
  if (program.isEmpty()) {
    std::fputs("bench_szdd: mscompress is missing (Debian package mscompress)\n", stderr);
    return 1;
  }
  QTemporaryDir dir;
  const QByteArray text = textLike(kInputSize);
  const std::pair<const char*, QByteArray> inputs[] = {{"text", text}, {"exe", executableLike(kInputSize)}};
  for (const auto& input : inputs) {
    const char* kind = input.first;
    const QByteArray& data = input.second;
    const QByteArray name = QByteArray("szdd_") + kind;
    QByteArray packed = ourCompress(data);
    if (oracleCompress(data) != packed) std::abort();  // the stream is the former compressor's, byte for byte

    QByteArray a, b;
    std::vector<bench::Variant> expand{{"ours", [&] { ourExpand(packed, a, data.size()); }, {}},
                                       {"libmspack", [&] { mspackExpand(packed, b, data.size()); }, {}}};
    const auto [ourRate, msRate] = pairRates(expand, data.size());
    if (a != data || b != data) std::abort();
    line(name + "_expand_memory", ourRate, "MB/s", "libmspack expand, memory", msRate, "MB/s",
         ourRate / msRate);

    const QString packedPath = dir.filePath("packed.sz"), outA = dir.filePath("a.out"),
                  outB = dir.filePath("b.out");
    writeFile(packedPath, packed);
    std::vector<bench::Variant> files{{"ours", [&] { ourExpandFile(packedPath, outA); }, {}},
                                      {"libmspack", [&] { mspackExpandFile(packedPath, outB); }, {}}};
    const auto [ourFileRate, msFileRate] = pairRates(files, data.size());
    if (readFile(outA) != data || readFile(outB) != data) std::abort();
    line(name + "_expand_file", ourFileRate, "MB/s", "libmspack expand, file to file", msFileRate, "MB/s",
         ourFileRate / msFileRate);
    QFile::remove(outA);
    QFile::remove(outB);

    QByteArray c1, c2;
    std::vector<bench::Variant> compress{{"ours", [&] { c1 = ourCompress(data); }, {}},
                                         {"former", [&] { c2 = oracleCompress(data); }, {}}};
    const auto [compressRate, formerRate] = pairRates(compress, data.size());
    line(name + "_compress_memory", compressRate, "MB/s", "former whole-buffer compressor", formerRate,
         "MB/s", compressRate / formerRate);

    const QByteArray slice = data.left(kSliceSize);
    auto [theirs, tTheirs] = mscompress(program, slice);
    const QByteArray ours = ourCompress(slice);
    ourExpand(theirs, a, slice.size());
    if (a != slice) std::abort();
    const double theirRate = mbPerSecond(slice.size(), tTheirs);
    line(name + "_compress_memory", compressRate, "MB/s", "mscompress, file (2 MiB slice)", theirRate, "MB/s",
         compressRate / theirRate);
    line(name + "_size_2mib", double(ours.size()), "bytes", "mscompress", double(theirs.size()), "bytes",
         double(ours.size()) / double(theirs.size()));
    std::printf("%s_size_32mib: %.1f%% of the input (%lld bytes)\n", name.constData(),
                100.0 * double(packed.size()) / double(data.size()), qlonglong(packed.size()));
  }

  // The tool from 1 KiB to 256 MiB of text.
  const ToolFigures empty = toolFigures(dir, QByteArray(), kRounds);
  std::printf("szdd tool, text input   compress MB/s  peak MiB   expand MB/s  peak MiB\n");
  std::printf("%-24s %13s %9.1f %13s %9.1f\n", "empty (baseline)", "-", empty.compressKiB / 1024, "-",
              empty.expandKiB / 1024);
  struct Size {
    const char* name;
    qsizetype bytes;
  };
  const Size sizes[] = {{"1kib", 1 << 10},
                        {"64kib", 64 << 10},
                        {"1mib", 1 << 20},
                        {"32mib", 32 << 20},
                        {"256mib", qsizetype(256) << 20}};
  std::vector<std::pair<QByteArray, ToolFigures>> rows;
  for (const Size& size : sizes) {
    QByteArray data =
        size.bytes <= text.size() ? text.left(size.bytes) : text.repeated(size.bytes / text.size());
    const ToolFigures f = toolFigures(dir, data,
                                      size.bytes >= (256 << 20)  ? 3
                                      : size.bytes >= (32 << 20) ? 5
                                                                 : kRounds);
    std::printf("%-24s %13.1f %9.1f %13.1f %9.1f\n", size.name, mbPerSecond(size.bytes, f.compressS),
                f.compressKiB / 1024, mbPerSecond(size.bytes, f.expandS), f.expandKiB / 1024);
    std::fflush(stdout);
    rows.push_back({size.name, f});
  }
  for (const auto& [n, f] : rows) {
    line("szdd_tool_compress_" + n + "_peak_rss", f.compressKiB / 1024, "MiB", "empty input",
         empty.compressKiB / 1024, "MiB", f.compressKiB / empty.compressKiB);
    line("szdd_tool_expand_" + n + "_peak_rss", f.expandKiB / 1024, "MiB", "empty input",
         empty.expandKiB / 1024, "MiB", f.expandKiB / empty.expandKiB);
  }
  return 0;
}
