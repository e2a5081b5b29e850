// iconset OUTDIR NAME PICTURE SVG: the application's icon theme files,
//   OUTDIR/hicolor/<N>x<N>/apps/NAME.png for N in 16 22 24 32 48 64 128 256, and
//   OUTDIR/hicolor/scalable/apps/NAME.svg (a copy of SVG).
// PICTURE's teal (#008080) is the transparent background of the 16-colour icon.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <cstdio>

#include "atomicfile.h"

// Derives square PNG icons from one picture and writes them beside a copy of an SVG drawing. The
// picture is decoded and its background cleared once; each size is then scaled from that result,
// encoded in memory and handed to atomicfile. The first failure ends the run with a message and
// exit code 1, leaving the sizes already written in place.
static int fail(const QString& path, const QString& why) {
  std::fprintf(stderr, "iconset: %s: %s\n", qPrintable(path), qPrintable(why));
  return 1;
}

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: iconset OUTDIR NAME PICTURE SVG\n", stderr);
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]) + "/hicolor";
  const QString name = QString::fromLocal8Bit(argv[2]);
  QImage picture(QString::fromLocal8Bit(argv[3]));
  if (picture.isNull()) return fail(QString::fromLocal8Bit(argv[3]), "cannot read the picture");
  // Gives the pixels an alpha channel and makes setPixel take a colour; on an indexed image it
  // would take a palette index.
  picture = picture.convertToFormat(QImage::Format_ARGB32);
  // Has to precede scaling, since smoothing would blend teal into the edges and the exact
  // comparison would miss it.
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (picture.pixel(x, y) == qRgb(0x00, 0x80, 0x80)) picture.setPixel(x, y, 0);
  // For a picture 32 pixels wide, 16, 22 and 24 are smoothed, while 32 and above use the fast
  // transformation. A picture that is not square is stretched to fit.
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const QString dir = QStringLiteral("%1/%2x%2/apps").arg(out).arg(size);
    // Larger sizes keep the pixels square (whole multiples); smaller ones are averaged down.
    const QImage icon =
        picture.scaled(size, size, Qt::IgnoreAspectRatio,
                       size < picture.width() ? Qt::SmoothTransformation : Qt::FastTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    // Encoding into memory first means a failed encode touches no file.
    if (!buffer.open(QIODevice::WriteOnly) || !icon.save(&buffer, "PNG"))
      return fail(dir, "cannot encode PNG");
    if (!QDir().mkpath(dir)) return fail(dir, "cannot create the directory");
    const atomicfile::Result r = atomicfile::replace(dir + "/" + name + ".png", png);
    if (!r.ok()) return fail(dir + "/" + name + ".png", r.message);
  }
  const QString svg = out + "/scalable/apps/" + name + ".svg";
  QFile drawing(QString::fromLocal8Bit(argv[4]));
  if (!drawing.open(QIODevice::ReadOnly)) return fail(drawing.fileName(), drawing.errorString());
  atomicfile::Options options;
  // No mkpath precedes this write as it does for the PNGs.
  options.createDirectories = true;
  const atomicfile::Result r = atomicfile::replace(svg, drawing.readAll(), options);
  if (!r.ok()) return fail(svg, r.message);
  return 0;
}
