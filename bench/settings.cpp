// The monitor's start-up settings reader against a plain read of the same bytes (open, fstat, one read into
// a buffer of the file's size, close), for hand-edited files of 10, 1,000 and 100,000 lines whose "Tocsin"
// section comes last, so the reader goes through every line.
#include "Settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <string>
#include <vector>

#include "measure.h"

namespace {

qint64 plainRead(const QByteArray& path) {
  const int fd = open(path.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  qint64 n = -1;
  if (fstat(fd, &st) == 0) {
    std::vector<char> buf(size_t(st.st_size) + 1);
    n = read(fd, buf.data(), buf.size());
  }
  close(fd);
  return n;
}

QByteArray fileOf(int lines) {
  QByteArray text;
  const int filler = lines - 5;
  if (filler > 0) text += "[Notes]\n";
  for (int i = 1; i < filler; ++i) text += "Line " + QByteArray::number(i) + "=a hand-written note\n";
  text +=
      "[Tocsin]\nServer Address=192.0.2.10\nServer Name=Main file server\nScreen Location=4\nFrequency=60\n";
  return text;
}

}  // namespace

int main() {
  QTemporaryDir dir;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
  const QString ini = IniPath();
  int failures = 0;
  for (const int lines : {10, 1000, 100000}) {
    const QByteArray text = fileOf(lines);
    QFile f(ini);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) return 1;
    f.close();
    const QByteArray path = QFile::encodeName(ini);
    const std::string reader = "startup_settings_read_" + std::to_string(lines) + "_lines";
    const std::string plain = "plain_read_" + std::to_string(lines) + "_lines";
    std::vector<bench::Variant> v{
        {reader.c_str(),
         [&] {
           TMonitorSettings s;
           failures += ReadStartupSettings(s) != QStringLiteral("Main file server") || s.Frequency != 60;
         },
         {}},
        {plain.c_str(), [&] { failures += plainRead(path) != text.size(); }, {}},
    };
    bench::measure(v, 21, lines >= 100000 ? 5 : lines >= 1000 ? 100 : 1000);
    bench::report(v[0], v[1]);
  }
  if (failures) {
    std::fprintf(stderr, "bench_settings: %d reads failed\n", failures);
    return 1;
  }
  return 0;
}
