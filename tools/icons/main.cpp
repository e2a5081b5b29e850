// icons: writes the program icon as an icon theme tree for installing.
//   icons OUTDIR NAME SVG SIZE=XPM...
// makes OUTDIR/hicolor/<SIZE>x<SIZE>/apps/NAME.png from each XPM (which must be SIZE pixels square) and
// copies SVG to OUTDIR/hicolor/scalable/apps/NAME.svg. Exit code 0, or 1 with a message on standard error.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

static int fail(const QString& message) {
  std::fprintf(stderr, "icons: %s\n", qPrintable(message));
  return 1;
}

int main(int argc, char** argv) {
  if (argc < 5) return fail("usage: icons OUTDIR NAME SVG SIZE=XPM...");
  const QString out = QString::fromLocal8Bit(argv[1]) + "/hicolor/";
  const QString name = QString::fromLocal8Bit(argv[2]);
  const QString svg = QString::fromLocal8Bit(argv[3]);
  for (int i = 4; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    const qsizetype eq = arg.indexOf('=');
    bool ok = false;
    const int size = eq > 0 ? arg.left(eq).toInt(&ok) : 0;
    if (!ok || size <= 0) return fail("not SIZE=XPM: " + arg);
    const QString xpm = arg.mid(eq + 1);
    const QImage image(xpm, "XPM");
    if (image.isNull()) return fail("cannot read " + xpm);
    if (image.size() != QSize(size, size))
      return fail(
          QStringLiteral("%1 is %2x%3, not %4x%4").arg(xpm).arg(image.width()).arg(image.height()).arg(size));
    const QString dir = out + QStringLiteral("%1x%1/apps").arg(size);
    if (!QDir().mkpath(dir)) return fail("cannot make " + dir);
    if (!image.save(dir + "/" + name + ".png", "PNG"))
      return fail("cannot write " + dir + "/" + name + ".png");
  }
  const QString dir = out + "scalable/apps";
  const QString target = dir + "/" + name + ".svg";
  if (!QDir().mkpath(dir)) return fail("cannot make " + dir);
  QFile::remove(target);
  if (!QFile::copy(svg, target)) return fail("cannot copy " + svg + " to " + target);
  return 0;
}
