// Reading and writing the settings file through the profile module, against a plain read and write of
// the same bytes; the monitor's start-up reader on hand-edited files of 10 to 100,000 lines against a
// plain read of the same file.
#include "profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <utility>

#include "Settings.h"
#include "measure.h"

namespace {

const QByteArray kSettings =
    "[Tocsin]\nServer Address=192.0.2.10\nServer Name=Main file server\nScreen Location=4\nFrequency=60\n";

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

// Hand-edited settings files of `lines` lines. keysLast: the section full of other entries and the four
// keys at its end, so that every line is read (the worst case); otherwise the four keys first, then a
// section of notes, which the reader need not read.
QByteArray handEdited(int lines, bool keysLast) {
  const QByteArray keys =
      "Server Address=192.0.2.10\nServer Name=Main file server\nScreen Location=4\nFrequency=60\n";
  QByteArray notes;
  for (int i = 1; i < lines - 5; ++i)
    notes += "Note" + QByteArray::number(i) + "=kept by hand, line " + QByteArray::number(i) + "\n";
  return keysLast ? "[Tocsin]\n" + notes + "\n" + keys : "[Tocsin]\n" + keys + "[Notes]\n" + notes;
}

// The whole file read as the profile module reads it: open, a buffer of its size (and one byte), close.
qsizetype plainReadAll(const QByteArray& path) {
  const int fd = open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  fstat(fd, &st);
  QByteArray out(qsizetype(st.st_size) + 1, Qt::Uninitialized);
  qsizetype have = 0;
  for (ssize_t n; (n = read(fd, out.data() + have, size_t(out.size() - have))) > 0;) have += n;
  close(fd);
  return have;
}

// The start-up reader against a plain read of the same bytes, and the former reader (one parse a key).
int startupReader() {
  QTemporaryDir dir;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
  const QString ini = IniPath();
  int failures = 0;
  for (const auto& [lines, keysLast] :
       {std::pair{10, true}, {1000, true}, {100000, true}, {10, false}, {1000, false}, {100000, false}}) {
    const QByteArray bytes = handEdited(lines, keysLast);
    if (!plainWrite(QFile::encodeName(ini), bytes, false)) return 1;
    const int perRound = lines >= 100000 ? 5 : lines >= 1000 ? 200 : 2000;
    std::vector<bench::Variant> v{
        {"startup_reader",
         [&] {
           TMonitorSettings s;
           failures += ReadStartupSettings(s) != "Main file server" || s.Frequency != 60;
         },
         {}},
        {"plain_read_of_the_file",
         [&] { failures += plainReadAll(QFile::encodeName(ini)) != bytes.size(); },
         {}},
        {"one_parse_a_key",
         [&] {
           failures += profile::ReadProfileString(ini, "Tocsin", "Server Address", "") != "192.0.2.10";
           failures += profile::ReadProfileString(ini, "Tocsin", "Server Name", "") != "Main file server";
           failures += profile::ReadProfileInt(ini, "Tocsin", "Screen Location", 4) != 4;
           failures += profile::ReadProfileInt(ini, "Tocsin", "Frequency", 60) != 60;
         },
         {}},
    };
    bench::Measure(v, 21, perRound);
    std::printf("%d lines (%lld bytes), the four keys %s:\n", lines, static_cast<long long>(bytes.size()),
                keysLast ? "last in their section" : "first");
    bench::Report(v[0], v[1]);
    bench::Report(v[2], v[1]);
  }
  if (failures) std::fprintf(stderr, "bench_profile: %d start-up reads failed\n", failures);
  return failures ? 1 : 0;
}

}  // namespace

int main() {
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
  return startupReader();
}
