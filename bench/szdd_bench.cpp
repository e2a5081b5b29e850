// SZDD codec speed, size and memory, each against a baseline in the same run:
//  - expansion in memory against libmspack's SZDD decompressor (its write callback copies into a buffer
//    sized in advance, as ours writes);
//  - expansion file to file on the path users run (LZCopy from one file to another, as the installer uses
//    it) against a flat LZSS loop that reads and writes the same files with the same block sizes
//    (flat_lzss.cpp), on text-like and executable-like inputs of 1, 32 and 256 MiB;
//  - compression in memory against the whole-buffer compressor it replaced (tests/platform/szdd/
//    lzss_oracle.cpp), and the output's size against Debian's mscompress (the size goal: no larger);
//  - the szdd tool, run as a child, from 1 KiB to 256 MiB: MB/s (wall time, process start included) and peak
//    resident memory (ru_maxrss), against a C++ program built the same way that copies the same bytes with
//    stdio (stdio_copy.cpp); msexpand's peak memory beside them, on the inputs it can expand in seconds.
// mscompress and msexpand make one system call per byte: they are no speed baseline, only what users have.
// Pairs run interleaved; each figure is the median of 11 rounds (of fewer for the tool's largest inputs).
// Inputs: a 32 MiB text-like and a 32 MiB executable-like file, generated here from a fixed seed; the larger
// inputs repeat them, further apart than the window reaches. MB are 10^6 bytes.
#include <fcntl.h>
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
#include "flat_lzss.h"
#include "lzcopy.h"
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

// LZCopy from file to file, as the installer runs it (its target written through the same QIODevice
// interface).
void ourExpandFile(const QString& in, const QString& out) {
  QFile src(in), dst(out);
  if (!src.open(QIODevice::ReadOnly) || !dst.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
  if (LZCopy(src, dst) < 0 || !dst.flush()) std::abort();
}

void flatExpandFile(const QString& in, const QString& out) {
  const int src = open(QFile::encodeName(in).constData(), O_RDONLY | O_CLOEXEC);
  const int dst = open(QFile::encodeName(out).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (src < 0 || dst < 0 || FlatExpandFile(src, dst) < 0) std::abort();
  close(src);
  close(dst);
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

// Runs the programs that main() measures. A forked child's peak memory counts the parent's pages it shares
// until its exec, so the tool is started by a launcher forked before the inputs are made, while this process
// is small.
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
  // One run of program: wall seconds and peak resident memory in KiB.
  std::pair<double, long> run(const QString& program, const QStringList& args) {
    QByteArray request = QFile::encodeName(program) + '\0';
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
      std::vector<char*> argv;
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
  double compressS, expandS, copyS, compressKiB, expandKiB, copyKiB;
};

// The tool on data, runs times each way in turn with the stdio copy of the same bytes: medians.
ToolFigures toolFigures(const QTemporaryDir& dir, const QByteArray& data, int runs) {
  const QString in = dir.filePath("tool.in"), packed = dir.filePath("tool.sz"),
                out = dir.filePath("tool.out"), copy = dir.filePath("tool.copy");
  writeFile(in, data);
  std::vector<double> cs, es, ys, cm, em, ym;
  for (int r = 0; r < runs; ++r) {
    auto [c, cKiB] = g_launcher.run(SZDD_TOOL, {"compress", in, packed});
    auto [e, eKiB] = g_launcher.run(SZDD_TOOL, {"expand", packed, out});
    auto [y, yKiB] = g_launcher.run(STDIO_COPY, {in, copy});
    cs.push_back(c);
    es.push_back(e);
    ys.push_back(y);
    cm.push_back(double(cKiB));
    em.push_back(double(eKiB));
    ym.push_back(double(yKiB));
  }
  if (QFileInfo(out).size() != data.size() || readFile(out) != data || readFile(copy) != data) std::abort();
  for (const QString& f : {in, packed, out, copy}) QFile::remove(f);
  return {median(cs), median(es), median(ys), median(cm), median(em), median(ym)};
}

// msexpand on the SZDD file of data: its peak resident memory in KiB (median of runs), or 0 when it fails.
// It expands NAME_ to NAME beside it.
double msexpandKiB(const QTemporaryDir& dir, const QString& program, const QByteArray& data, int runs) {
  const QString packed = dir.filePath("ms.bi_"), out = dir.filePath("ms.bi");
  writeFile(packed, ourCompress(data));
  std::vector<double> kib;
  for (int r = 0; r < runs; ++r) {
    QFile::remove(out);
    kib.push_back(double(g_launcher.run(program, {packed}).second));
  }
  const bool ok = readFile(out) == data;
  QFile::remove(packed);
  QFile::remove(out);
  return ok ? median(kib) : 0;
}

}  // namespace

int main() {
  g_launcher.start();
  const QString mscompressProgram = QStandardPaths::findExecutable("mscompress");
  const QString msexpandProgram = QStandardPaths::findExecutable("msexpand");
  if (mscompressProgram.isEmpty() || msexpandProgram.isEmpty()) {
    std::fputs("bench_szdd: mscompress or msexpand is missing (Debian package mscompress)\n", stderr);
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

    // File to file at 1, 32 and 256 MiB: LZCopy against the flat loop on the same files.
    for (const int mib : {1, 32, 256}) {
      const QByteArray sized = mib <= 32 ? data.left(qsizetype(mib) << 20) : data.repeated(mib / 32);
      const QString packedPath = dir.filePath("packed.sz"), outA = dir.filePath("a.out"),
                    outB = dir.filePath("b.out");
      writeFile(packedPath, mib == 32 ? packed : ourCompress(sized));
      std::vector<bench::Variant> files{{"ours", [&] { ourExpandFile(packedPath, outA); }, {}},
                                        {"flat", [&] { flatExpandFile(packedPath, outB); }, {}}};
      const auto [ourFileRate, flatRate] = pairRates(files, sized.size());
      if (readFile(outA) != sized || readFile(outB) != sized) std::abort();
      line(name + "_expand_file_" + QByteArray::number(mib) + "mib", ourFileRate, "MB/s",
           "flat LZSS loop, same files and blocks", flatRate, "MB/s", ourFileRate / flatRate);
      for (const QString& f : {packedPath, outA, outB}) QFile::remove(f);
    }

    QByteArray c1, c2;
    std::vector<bench::Variant> compress{{"ours", [&] { c1 = ourCompress(data); }, {}},
                                         {"former", [&] { c2 = oracleCompress(data); }, {}}};
    const auto [compressRate, formerRate] = pairRates(compress, data.size());
    line(name + "_compress_memory", compressRate, "MB/s", "former whole-buffer compressor", formerRate,
         "MB/s", compressRate / formerRate);

    // The size goal: no larger than mscompress's output, on a slice it compresses in seconds.
    const QByteArray slice = data.left(kSliceSize);
    const QByteArray theirs = mscompress(mscompressProgram, slice).first;
    const QByteArray ours = ourCompress(slice);
    ourExpand(theirs, a, slice.size());
    if (a != slice) std::abort();
    line(name + "_size_2mib", double(ours.size()), "bytes", "mscompress", double(theirs.size()), "bytes",
         double(ours.size()) / double(theirs.size()));
    std::printf("%s_size_32mib: %.1f%% of the input (%lld bytes)\n", name.constData(),
                100.0 * double(packed.size()) / double(data.size()), qlonglong(packed.size()));
  }

  // The tool from 1 KiB to 256 MiB of text, each size with its baseline, the stdio copy of the same bytes.
  std::printf("szdd tool, text input   compress MB/s  peak MiB   expand MB/s  peak MiB\n");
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
    std::printf("%-24s %13.1f %9.2f %13.1f %9.2f\n", size.name, mbPerSecond(size.bytes, f.compressS),
                f.compressKiB / 1024, mbPerSecond(size.bytes, f.expandS), f.expandKiB / 1024);
    std::printf("%-24s %13s %9s %13.1f %9.2f\n", "  baseline: stdio copy", "", "",
                mbPerSecond(size.bytes, f.copyS), f.copyKiB / 1024);
    std::fflush(stdout);
    rows.push_back({size.name, f});
  }
  for (const auto& [n, f] : rows) {
    line("szdd_tool_expand_" + n + "_peak_rss", f.expandKiB / 1024, "MiB", "stdio copy", f.copyKiB / 1024,
         "MiB", f.expandKiB / f.copyKiB);
    line("szdd_tool_compress_" + n + "_peak_rss", f.compressKiB / 1024, "MiB", "stdio copy", f.copyKiB / 1024,
         "MiB", f.compressKiB / f.copyKiB);
    line("szdd_tool_expand_" + n + "_time", f.expandS * 1e3, "ms", "stdio copy", f.copyS * 1e3, "ms",
         f.expandS / f.copyS);
  }
  // msexpand, what users have, beside the tool: at 1 KiB and at 2 MiB (one system call per byte makes
  // larger inputs take minutes).
  for (const auto& [n, bytes] : {std::pair<const char*, qsizetype>{"1kib", 1 << 10}, {"2mib", 2 << 20}}) {
    const double kib = msexpandKiB(dir, msexpandProgram, text.left(bytes), 5);
    std::printf("msexpand_%s_peak_rss: %.2f MiB (beside the tool; no baseline)\n", n, kib / 1024);
  }
  return 0;
}
