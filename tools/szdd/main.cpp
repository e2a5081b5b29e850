// szdd: makes and reads the SZDD files of the installation media.
//   szdd compress [--name NAME] IN OUT   the header keeps NAME's last character (0 without --name)
//   szdd expand IN OUT                   a file without the SZDD header is copied unchanged
//   szdd --help | --version              on standard output, exit code 0; a wrong command line: exit code 2
// OUT is written to a temporary file and renamed into place only on success, so a failure leaves no OUT
// behind (and an existing OUT as it was).
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <cstdio>
#include <limits>

#include "bytes.h"
#include "szdd.h"

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

int fail(const QString& message) {
  std::fprintf(stderr, "szdd: %s\n", qPrintable(message));
  return kFailed;
}

constexpr char kUsageText[] = "usage: szdd compress [--name NAME] IN OUT | szdd expand IN OUT\n";

int usage() {
  std::fputs(kUsageText, stderr);
  return kUsage;
}

// OUT, written through a temporary file that only a successful commit() renames into place. An existing
// device or pipe is written directly instead: renaming over it would replace it with a plain file.
class Output {
 public:
  explicit Output(const QString& path) : save_(path), direct_(path) {
    const QFileInfo info(path);
    isDirect_ = info.exists() && !info.isFile() && !info.isDir();
  }
  bool open() { return isDirect_ ? direct_.open(QIODevice::WriteOnly) : save_.open(QIODevice::WriteOnly); }
  QFileDevice& device() { return isDirect_ ? static_cast<QFileDevice&>(direct_) : save_; }
  QString errorString() const { return isDirect_ ? direct_.errorString() : save_.errorString(); }
  void cancel() {
    if (!isDirect_) save_.cancelWriting();
  }
  // Flushed and checked first: commit() alone can report success after a failed last write.
  bool commit() {
    QFileDevice& dev = device();
    if (!dev.flush() || dev.error() != QFileDevice::NoError) {
      cancel();
      return false;
    }
    return isDirect_ || save_.commit();
  }

 private:
  QSaveFile save_;
  QFile direct_;
  bool isDirect_ = false;
};

int compress(const QString& inPath, const QString& outPath, const QString& name) {
  QFile in(inPath);
  if (!in.open(QIODevice::ReadOnly))
    return fail(QStringLiteral("cannot open %1: %2").arg(inPath, in.errorString()));
  if (in.size() > std::numeric_limits<qint32>::max())
    return fail(QStringLiteral("%1: %2").arg(inPath, szdd::errorText(szdd::TooLong)));
  const QByteArray data = in.readAll();
  if (in.error() != QFileDevice::NoError)
    return fail(QStringLiteral("cannot read %1: %2").arg(inPath, in.errorString()));
  Output out(outPath);
  if (!out.open()) return fail(QStringLiteral("cannot create %1: %2").arg(outPath, out.errorString()));
  bytes::DeviceSink sink(out.device());
  const qint64 r = szdd::compress(data, sink, szdd::lastCharOf(name));
  if (r < 0) {
    out.cancel();
    return fail(QStringLiteral("%1: %2").arg(outPath, szdd::errorText(qint32(r))));
  }
  if (!out.commit()) return fail(QStringLiteral("cannot write %1: %2").arg(outPath, out.errorString()));
  return 0;
}

int expand(const QString& inPath, const QString& outPath) {
  QFile in(inPath);
  if (!in.open(QIODevice::ReadOnly))
    return fail(QStringLiteral("cannot open %1: %2").arg(inPath, in.errorString()));
  Output out(outPath);
  if (!out.open()) return fail(QStringLiteral("cannot create %1: %2").arg(outPath, out.errorString()));
  const qint32 r = LZCopy(in, out.device());
  if (r < 0) {
    out.cancel();
    const QString& path = r == szdd::WriteFailed || r == szdd::BadTarget ? outPath : inPath;
    return fail(QStringLiteral("%1: %2").arg(path, szdd::errorText(r)));
  }
  if (!out.commit()) return fail(QStringLiteral("cannot write %1: %2").arg(outPath, out.errorString()));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  if (args.isEmpty()) return usage();
  const QString command = args.takeFirst();
  if (command == "--help" || command == "-h") {
    std::fputs(kUsageText, stdout);
    return 0;
  }
  if (command == "--version") {
    std::fputs("szdd " TOCSIN_VERSION "\n", stdout);
    return 0;
  }
  if (command == "compress") {
    QString name;
    if (!args.isEmpty() && args.first() == "--name") {
      if (args.size() < 2) return usage();
      args.removeFirst();
      name = args.takeFirst();
    } else if (!args.isEmpty() && args.first().startsWith("--name=")) {
      name = args.takeFirst().mid(7);
    }
    if (args.size() != 2) return usage();
    return compress(args[0], args[1], name);
  }
  if (command == "expand" && args.size() == 2) return expand(args[0], args[1]);
  return usage();
}
