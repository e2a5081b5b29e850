// iconset OUTDIR NAME PICTURE SVG: the application's icon theme files,
//   OUTDIR/hicolor/<N>x<N>/apps/NAME.png for N in 16 22 24 32 48 64 128 256, and
//   OUTDIR/hicolor/scalable/apps/NAME.svg (a copy of SVG).
// PICTURE's teal (#008080) is the transparent background of the 16-colour icon.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: iconset OUTDIR NAME PICTURE SVG\n", stderr);
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]) + "/hicolor";
  const QString name = QString::fromLocal8Bit(argv[2]);
  QImage picture(QString::fromLocal8Bit(argv[3]));
  if (picture.isNull()) {
    std::fprintf(stderr, "iconset: cannot read %s\n", argv[3]);
    return 1;
  }
  picture = picture.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (picture.pixel(x, y) == qRgb(0x00, 0x80, 0x80)) picture.setPixel(x, y, 0);
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const QString dir = QStringLiteral("%1/%2x%2/apps").arg(out).arg(size);
    // Larger sizes keep the pixels square (whole multiples); smaller ones are averaged down.
    const QImage icon =
        picture.scaled(size, size, Qt::IgnoreAspectRatio,
                       size < picture.width() ? Qt::SmoothTransformation : Qt::FastTransformation);
    if (!QDir().mkpath(dir) || !icon.save(dir + "/" + name + ".png", "PNG")) {
      std::fprintf(stderr, "iconset: cannot write %s\n", qPrintable(dir));
      return 1;
    }
  }
  const QString scalable = out + "/scalable/apps";
  const QString svg = scalable + "/" + name + ".svg";
  QFile::remove(svg);
  if (!QDir().mkpath(scalable) || !QFile::copy(QString::fromLocal8Bit(argv[4]), svg)) {
    std::fprintf(stderr, "iconset: cannot write %s\n", qPrintable(svg));
    return 1;
  }
  return 0;
}
