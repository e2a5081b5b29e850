// szdd: makes and reads the SZDD files of the installation media.
//   szdd compress [--name NAME] IN OUT   the header keeps NAME's last character (0 without --name)
//   szdd expand IN OUT                   a file without the SZDD header is copied unchanged
//   szdd --help | --version              on standard output, exit code 0; a wrong command line: exit code 2
// OUT is replaced atomically, so a failure leaves no OUT behind (and an existing OUT as it was); an existing
// device or pipe is written in place. A plain IN is read in blocks, whatever its size.
#include <QFile>
#include <QString>
#include <cstdio>
#include <limits>

#include "atomicfile_qt.h"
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

// OUT: replaced atomically, or written in place when it is an existing device or pipe (renaming over it would
// replace it with a plain file).
atomicfile::Options outputOptions() {
  atomicfile::Options options;
  options.inPlaceForDevices = true;
  return options;
}

// The message for a failed write: the writer's cause when it has one.
int writeFailed(const QString& outPath, const atomicfile::Writer& out, qint32 code) {
  if (!out.result().ok())
    return fail(QStringLiteral("cannot write %1: %2").arg(outPath, atomicfile::MessageOf(out.result())));
  return fail(QStringLiteral("%1: %2").arg(outPath, szdd::ErrorText(code)));
}

int compress(const QString& inPath, const QString& outPath, const QString& name) {
  QFile in(inPath);
  if (!in.open(QIODevice::ReadOnly))
    return fail(QStringLiteral("cannot open %1: %2").arg(inPath, in.errorString()));
  // The header needs the length first: a plain file is streamed, anything else (a pipe) is read whole.
  QByteArray whole;
  const bool plain = !in.isSequential();
  if (!plain) {
    whole = in.readAll();
    if (in.error() != QFileDevice::NoError)
      return fail(QStringLiteral("cannot read %1: %2").arg(inPath, in.errorString()));
  }
  const qint64 length = plain ? in.size() : whole.size();
  if (length > std::numeric_limits<qint32>::max())
    return fail(QStringLiteral("%1: %2").arg(inPath, szdd::ErrorText(szdd::TooLong)));
  atomicfile::Writer out(atomicfile::PathOf(outPath), outputOptions());
  if (const auto opened = out.open(); !opened.ok())
    return fail(QStringLiteral("cannot create %1: %2").arg(outPath, atomicfile::MessageOf(opened)));
  atomicfile::Device dev(out);
  bytes::DeviceSink sink(dev);
  bytes::DeviceSource fileSource(in);
  bytes::MemorySource memorySource(whole);
  bytes::Source& src = plain ? static_cast<bytes::Source&>(fileSource) : memorySource;
  const qint64 r = szdd::Compress(src, quint64(length), sink, szdd::LastCharOf(name));
  if (r == szdd::Corrupt)  // the file failed or shrank while it was read
    return fail(QStringLiteral("cannot read %1: %2")
                    .arg(inPath, in.error() != QFileDevice::NoError ? in.errorString()
                                                                    : QStringLiteral("the file changed")));
  if (r < 0) return writeFailed(outPath, out, qint32(r));
  if (const auto done = out.commit(); !done.ok())
    return fail(QStringLiteral("cannot write %1: %2").arg(outPath, atomicfile::MessageOf(done)));
  return 0;
}

int expand(const QString& inPath, const QString& outPath) {
  QFile in(inPath);
  if (!in.open(QIODevice::ReadOnly))
    return fail(QStringLiteral("cannot open %1: %2").arg(inPath, in.errorString()));
  atomicfile::Writer out(atomicfile::PathOf(outPath), outputOptions());
  if (const auto opened = out.open(); !opened.ok())
    return fail(QStringLiteral("cannot create %1: %2").arg(outPath, atomicfile::MessageOf(opened)));
  atomicfile::Device dev(out);
  const qint32 r = LZCopy(in, dev);
  if (r == szdd::WriteFailed || r == szdd::BadTarget) return writeFailed(outPath, out, r);
  if (r < 0) return fail(QStringLiteral("%1: %2").arg(inPath, szdd::ErrorText(r)));
  if (const auto done = out.commit(); !done.ok())
    return fail(QStringLiteral("cannot write %1: %2").arg(outPath, atomicfile::MessageOf(done)));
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
