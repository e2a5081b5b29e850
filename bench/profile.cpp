// Reading and writing the settings file through the profile module, against a plain read and write of
// the same bytes.
#include "profile.h"

#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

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
       [&] { failures += ReadProfileString(ini, "Tocsin", "Frequency", "") != "60"; },
       {}},
      {"plain_read", [&] { failures += plainRead(QFile::encodeName(ini)).size() != kSettings.size(); }, {}},
  };
  bench::measure(reads, 21, 500);
  // The writes alternate between two values, so that each one changes the file.
  std::vector<bench::Variant> writes{
      {"profile_write_key",
       [&] { failures += !WriteProfileString(ini, "Tocsin", "Frequency", (flip = !flip) ? "61" : "60"); },
       {}},
      {"plain_write_fsync", [&] { failures += !plainWrite(plain, kSettings, true); }, {}},
      {"plain_write", [&] { failures += !plainWrite(plain, kSettings, false); }, {}},
  };
  bench::measure(writes, 15, 40);
  if (failures) {
    std::fprintf(stderr, "bench_profile: %d operations failed\n", failures);
    return 1;
  }
  bench::report(reads[0], reads[1]);
  bench::report(writes[0], writes[1]);
  bench::report(writes[0], writes[2]);
  return 0;
}
