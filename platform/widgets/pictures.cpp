/*
 * Turns XPM drawings into pixmaps that suit a screen's pixel ratio. ShowPicture attaches a
 * PictureKeeper to a label; the keeper asks PictureAt for a pixmap whenever the ratio has changed,
 * and PictureAt decodes or scales each picture once per ratio and then serves it from the cache.
 */
#include "pictures.h"

#include <QEvent>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <cmath>

namespace {

// The address of the x1 drawing stands for the whole picture, so pictures that share x1 must agree
// in the rest. The ratio is kept in thousandths, 1.25 as 1250, so that keys compare exactly.
struct Key {
  const void* picture;
  int milliRatio;
  bool operator==(const Key&) const = default;
};

size_t qHash(const Key& k, size_t seed = 0) {
  return qHashMulti(seed, k.picture, k.milliRatio);
}

// Kept for the program's life (never destroyed: a pixmap must not outlive the application object).
QHash<Key, QPixmap>& cache() {
  static auto* const pixmaps = new QHash<Key, QPixmap>;
  return *pixmaps;
}

QPixmap decode(const char* const* xpm) {
  return QPixmap::fromImage(QImage(xpm));
}

QPixmap scaled(const DrawnPicture& picture, qreal ratio) {
  if (ratio <= 1.0) return decode(picture.x1);
  if (ratio == 2.0 && picture.x2) return decode(picture.x2);
  if (ratio == 3.0 && picture.x3) return decode(picture.x3);
  // The next larger drawing, else the largest there is.
  const char* const* from = picture.x1;
  if (picture.x2) from = picture.x2;
  // At 1.5 with all three drawings x2 is used, at 2.5 x3. Without x2, x3 serves every ratio that
  // gets this far.
  if (picture.x3 && (ratio > 2.0 || !picture.x2)) from = picture.x3;
  const QImage base(picture.x1);
  const QImage drawn(from);
  // Measured from x1 whatever drawing is used: a 32-pixel x1 at 1.5 gives 48 pixels, scaled down
  // from a 64-pixel x2.
  const QSize size(qRound(base.width() * ratio), qRound(base.height() * ratio));
  if (drawn.size() == size) return QPixmap::fromImage(drawn);
  const auto mode =
      picture.scaling == DrawnPicture::Smooth ? Qt::SmoothTransformation : Qt::FastTransformation;
  return QPixmap::fromImage(drawn.scaled(size, Qt::IgnoreAspectRatio, mode));
}

// Keeps a label's picture at the ratio of the screen its window is on.
class PictureKeeper : public QObject {
 public:
  PictureKeeper(QLabel* label, const DrawnPicture& picture)
      : QObject(label), label_(label), picture_(picture) {
    label->installEventFilter(this);
    refresh();
  }

  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::ScreenChangeInternal || e->type() == QEvent::Show) refresh();
    return false;
  }

 private:
  void refresh() {
    const qreal ratio = label_->devicePixelRatioF();
    // shown_ starts at 0, which no screen has, so the constructor's call always sets the pixmap.
    if (ratio == shown_) return;
    shown_ = ratio;
    label_->setPixmap(PictureAt(picture_, ratio));
  }

  QLabel* label_;
  DrawnPicture picture_;
  qreal shown_ = 0;
};

}  // namespace

QPixmap PictureAt(const DrawnPicture& picture, qreal devicePixelRatio) {
  if (!picture.x1) return {};
  const Key key{picture.x1, int(std::lround(devicePixelRatio * 1000))};
  auto it = cache().find(key);
  if (it == cache().end()) {
    QPixmap pixmap = scaled(picture, devicePixelRatio);
    if (devicePixelRatio > 1.0) pixmap.setDevicePixelRatio(devicePixelRatio);
    it = cache().insert(key, pixmap);
  }
  return *it;
}

QIcon PictureIcon(std::initializer_list<const char* const*> drawings) {
  QIcon icon;
  for (const char* const* xpm : drawings) icon.addPixmap(decode(xpm));
  return icon;
}

void ShowPicture(QLabel* label, const DrawnPicture& picture) {
  // The label is the keeper's parent and deletes it.
  new PictureKeeper(label, picture);
}
