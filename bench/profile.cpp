// Reading and writing the settings file through the profile module, against a plain read and write of
// the same bytes; the monitor's start-up reader on hand-edited files of 10 to 100,000 lines and of 1 GB
// against a plain read of the same file; and the peak memory of each settings operation on a 1 GB file
// against the same operation's on a file of 1 KB, each in a child process of its own.
#include "profile.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "Settings.h"
#include "measure.h"

namespace {

const QByteArray kSettings =
    "[Tocsin]\nServer Address=192.0.2.10\nServer Name=Main file server\nScreen Location=4\nFrequency=60\n";
const QByteArray kKeys = kSettings.sliced(9);  // the four entries

QByteArray plainRead(const QByteArray& path) {
  QByteArray out(4096, Qt::Uninitialized);
  const int fd = open(path.constData(), O_RDONLY | O_CLOEXEC);
  const ssize_t n = fd < 0 ? 0 : read(fd, out.data(), size_t(out.size()));
  if (fd >= 0) close(fd);
  out.resize(n < 0 ? 0 : n);
  return out;
}

bool plainWrite(const QByteArray& path, const QByteArray& bytes, bool sync) {
  const int fd = open(path.constData(), O_WRONLY | O_TRUNC | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
  if (sync) ok = fsync(fd) == 0 && ok;
  return close(fd) == 0 && ok;
}

QByteArray noteLine(qint64 i) {
  return "Note" + QByteArray::number(i) + "=kept by hand, line " + QByteArray::number(i) + "\n";
}

// A hand-edited settings file of about `lines` lines (or `bytes` bytes), written a megabyte at a time.
// keysLast: the section full of other entries and the four keys at its end, so that every line is read
// (the worst case); otherwise the four keys first, then a section of notes, which the reader need not read.
bool writeHandEdited(const QByteArray& path, qint64 lines, qint64 bytes, bool keysLast) {
  const int fd = open(path.constData(), O_WRONLY | O_TRUNC | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  QByteArray chunk = keysLast ? "[Tocsin]\n" : "[Tocsin]\n" + kKeys + "[Notes]\n";
  qint64 written = 0;
  bool ok = true;
  const auto flush = [&] {
    ok = ok && write(fd, chunk.constData(), size_t(chunk.size())) == chunk.size();
    written += chunk.size();
    chunk.clear();
  };
  for (qint64 i = 1; lines > 0 ? i < lines - 5 : written + chunk.size() < bytes - 200; ++i) {
    chunk += noteLine(i);
    if (chunk.size() >= (1 << 20)) flush();
  }
  if (keysLast) chunk += "\n" + kKeys;
  flush();
  return close(fd) == 0 && ok;
}

// The file's bytes read through a buffer of the reader's window: open, read to the end, close.
qint64 plainReadThrough(const QByteArray& path) {
  const int fd = open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  fstat(fd, &st);
  static QByteArray buf(profile::ReadOptions().window, Qt::Uninitialized);
  qint64 have = 0;
  for (ssize_t n; (n = read(fd, buf.data(), size_t(buf.size()))) > 0;) have += n;
  close(fd);
  return have;
}

// The whole file read into one buffer of its size (and one byte), as the former reader read it.
qint64 plainReadAll(const QByteArray& path) {
  const int fd = open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  fstat(fd, &st);
  QByteArray out(qsizetype(st.st_size) + 1, Qt::Uninitialized);
  qint64 have = 0;
  for (ssize_t n; (n = read(fd, out.data() + have, size_t(out.size() - have))) > 0;) have += n;
  close(fd);
  return have;
}

qint64 fileSize(const QByteArray& path) {
  struct stat st;
  return stat(path.constData(), &st) == 0 ? qint64(st.st_size) : -1;
}

// The start-up reader (with Notify, as the monitor starts) against a plain read of the same bytes through a
// buffer of the reader's window (the same system calls) and into one buffer of the file's size (as the
// former reader read), and the former reader's way of reading a key (one read and parse a key).
int startupReader(const QString& dir) {
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir));
  const QByteArray ini = QFile::encodeName(IniPath());
  int failures = 0;
  for (const auto& [lines, keysLast] :
       {std::pair{10, true}, {1000, true}, {100000, true}, {10, false}, {1000, false}, {100000, false}}) {
    if (!writeHandEdited(ini, lines, 0, keysLast)) return 1;
    const qint64 size = fileSize(ini);
    const int perRound = lines >= 100000 ? 5 : lines >= 1000 ? 200 : 2000;
    std::vector<bench::Variant> v{
        {"startup_reader",
         [&] {
           TMonitorSettings s;
           bool notify = true;
           failures += ReadStartupSettings(s, &notify) != "Main file server" || s.Frequency != 60 || notify;
         },
         {}},
        {"plain_read_of_the_file", [&] { failures += plainReadThrough(ini) != size; }, {}},
        {"plain_read_into_one_buffer", [&] { failures += plainReadAll(ini) != size; }, {}},
        {"one_parse_a_key",
         [&] {
           const QString path = IniPath();
           failures += profile::ReadProfileString(path, "Tocsin", "Server Address", "") != "192.0.2.10";
           failures += profile::ReadProfileString(path, "Tocsin", "Server Name", "") != "Main file server";
           failures += profile::ReadProfileInt(path, "Tocsin", "Screen Location", 4) != 4;
           failures += profile::ReadProfileInt(path, "Tocsin", "Frequency", 60) != 60;
           failures += profile::ReadProfileInt(path, "Tocsin", "Notify", 0) != 0;
         },
         {}},
    };
    bench::Measure(v, 21, perRound);
    std::printf("%d lines (%lld bytes), the keys %s:\n", lines, static_cast<long long>(size),
                keysLast ? "last in their section" : "first");
    bench::Report(v[0], v[1]);
    bench::Report(v[0], v[2]);
    bench::Report(v[3], v[1]);
  }
  if (failures) std::fprintf(stderr, "bench_profile: %d start-up reads failed\n", failures);
  return failures ? 1 : 0;
}

// One settings operation in this process (the child of peakMemory): 0 when it did what it should.
int runOperation(const char* op) {
  if (!std::strcmp(op, "startup")) {
    TMonitorSettings s;
    bool notify = false;
    return ReadStartupSettings(s, &notify) == "Main file server" && s.Frequency == 60 ? 0 : 1;
  }
  if (!std::strcmp(op, "dialog")) return ReadDialogSettings().name == "Main file server" ? 0 : 1;
  if (!std::strcmp(op, "save")) return WriteSettings("192.0.2.10", "Main file server", 4, 60).ok() ? 0 : 1;
  if (!std::strcmp(op, "notify")) return WriteNotifySetting(!ReadNotifySetting()).ok() ? 0 : 1;
  return 2;
}

// The peak resident memory of a child that runs op on the settings file in dir, in KiB; -1 on a failure.
long peakMemory(const char* self, const QString& dir, const char* op) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("XDG_CONFIG_HOME", QFile::encodeName(dir).constData(), 1);
    execl(self, self, "--operation", op, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  return usage.ru_maxrss;
}

// A 1 GB settings file, the keys last: the start-up reader against a plain read, and the peak memory of the
// start-up reader, the dialog's reader, a Save and a Notify toggle against the same at 1 KB. The file is
// made in the build tree (not a memory file system) and removed afterwards.
int largeFile(const char* self) {
  QTemporaryDir small(QStringLiteral(TOCSIN_BENCH_TMP "/profile-small-XXXXXX"));
  QTemporaryDir large(QStringLiteral(TOCSIN_BENCH_TMP "/profile-large-XXXXXX"));
  if (!small.isValid() || !large.isValid()) return 1;
  const QByteArray smallIni = QFile::encodeName(small.filePath("tocsin.ini"));
  const QByteArray largeIni = QFile::encodeName(large.filePath("tocsin.ini"));
  if (!writeHandEdited(smallIni, 0, 1000, true) || !writeHandEdited(largeIni, 0, qint64(1) << 30, true))
    return 1;
  int failures = 0;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(large.path()));
  const qint64 size = fileSize(largeIni);
  std::vector<bench::Variant> v{
      {"startup_reader_1GB",
       [&] {
         TMonitorSettings s;
         bool notify = true;
         failures += ReadStartupSettings(s, &notify) != "Main file server" || notify;
       },
       {}},
      {"plain_read_of_the_1GB_file", [&] { failures += plainReadThrough(largeIni) != size; }, {}},
      {"plain_read_of_the_1GB_file_into_one_buffer", [&] { failures += plainReadAll(largeIni) != size; }, {}},
  };
  bench::Measure(v, 11, 1);
  std::printf("1 GB (%lld bytes, the keys last in their section), %lld bytes at 1 KB:\n",
              static_cast<long long>(size), static_cast<long long>(fileSize(smallIni)));
  bench::Report(v[0], v[1], "us");
  bench::Report(v[0], v[2], "us");
  for (const char* op : {"startup", "dialog", "save", "notify"}) {
    const long at1KB = peakMemory(self, small.path(), op), at1GB = peakMemory(self, large.path(), op);
    if (at1KB < 0 || at1GB < 0) {
      std::fprintf(stderr, "bench_profile: the %s operation failed\n", op);
      ++failures;
      continue;
    }
    std::printf("%s_peak_rss_1GB: %ld KiB; baseline %s_peak_rss_1KB: %ld KiB; ratio %.2f\n", op, at1GB, op,
                at1KB, double(at1GB) / double(at1KB));
  }
  if (failures) std::fprintf(stderr, "bench_profile: %d operations on the large file failed\n", failures);
  return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && !std::strcmp(argv[1], "--operation")) return runOperation(argv[2]);
  QTemporaryDir dir;
  const QString ini = dir.filePath("tocsin.ini");
  const QByteArray plain = QFile::encodeName(dir.filePath("plain.ini"));
  if (!plainWrite(QFile::encodeName(ini), kSettings, false)) return 1;
  int failures = 0;
  bool flip = false;
  std::vector<bench::Variant> reads{
      {"profile_read_key",
       [&] { failures += profile::ReadProfileString(ini, "Tocsin", "Frequency", "") != "60"; },
       {}},
      {"plain_read", [&] { failures += plainRead(QFile::encodeName(ini)).size() != kSettings.size(); }, {}},
  };
  bench::Measure(reads, 21, 500);
  // The writes alternate between two values, so that each one changes the file.
  std::vector<bench::Variant> writes{
      {"profile_write_key",
       [&] {
         failures += !profile::WriteProfileString(ini, "Tocsin", "Frequency", (flip = !flip) ? "61" : "60");
       },
       {}},
      {"plain_write_fsync", [&] { failures += !plainWrite(plain, kSettings, true); }, {}},
      {"plain_write", [&] { failures += !plainWrite(plain, kSettings, false); }, {}},
  };
  bench::Measure(writes, 15, 40);
  if (failures) {
    std::fprintf(stderr, "bench_profile: %d operations failed\n", failures);
    return 1;
  }
  bench::Report(reads[0], reads[1]);
  bench::Report(writes[0], writes[1]);
  bench::Report(writes[0], writes[2]);
  const int startup = startupReader(dir.path());
  return largeFile(argv[0]) | startup;
}
