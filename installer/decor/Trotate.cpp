#include "Trotate.h"

#include <QEvent>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPaintEvent>
#include <bit>
#include <cmath>

#include "Faces.h"
#include "text.h"

bool decor::IsStored(const QObject* object, const char* property) {
  const QMetaObject* mo = object->metaObject();
  const int p = mo->indexOfProperty(property);
  if (p < 0) return false;
  const int m = mo->indexOfMethod(QByteArray("is") + property + "Stored()");
  if (m < 0) return mo->property(p).isStored();
  bool stored = false;
  // The rule is a const member: invoking it changes nothing.
  mo->method(m).invoke(const_cast<QObject*>(object), Qt::DirectConnection, Q_RETURN_ARG(bool, stored));
  return stored;
}

// ---- TLabelStyle

void TLabelStyle::notify() {
  if (onChange_) onChange_(this);
}

void TLabelStyle::setAngle(qint32 v) {
  // The compare comes before the range check: 500 on an angle of 0 still notifies.
  if (v == angle_) return;
  angle_ = v;
  if (angle_ < 0 || angle_ > 359) angle_ = 0;
  notify();
}

void TLabelStyle::setAStyle3D(T3DEffectShort v) {
  if (v == style3D_) return;
  style3D_ = v;
  notify();
}

void TLabelStyle::setAShadeRightBottom(TColor v) {
  if (v == shadeRightBottom_) return;
  shadeRightBottom_ = v;
  notify();
}

void TLabelStyle::setAShadeLeftTop(TColor v) {
  if (v == shadeLeftTop_ || shadeLTSet_) return;
  shadeLeftTop_ = v;
  notify();
}

void TLabelStyle::setAShadeLTSet(bool v) {
  if (v != shadeLTSet_) {
    shadeLTSet_ = v;
    if (v) {
      savedLeftTop_ = shadeLeftTop_;
      shadeLeftTop_ = clWhite;
    } else {
      shadeLeftTop_ = savedLeftTop_;
    }
  }
  if (shadeLTSet_ && (style3D_ == A3dResit || style3D_ == A3dRaised) && savedLeftTop_ != clWhite) notify();
}

void TLabelStyle::setAHShadeOffSet(qint16 v) {
  if (v == hShadeOffSet_) return;
  hShadeOffSet_ = v;
  if (style3D_ == A3dShadowed) notify();
}

void TLabelStyle::setAVShadeOffSet(qint16 v) {
  if (v == vShadeOffSet_) return;
  vShadeOffSet_ = v;
  if (style3D_ == A3dShadowed) notify();
}

void TLabelStyle::Assign(const TLabelStyle& source) {
  // Read the source first: it may be this style.
  const qint32 angle = source.angle_;
  const T3DEffectShort style3D = source.style3D_;
  const TColor rightBottom = source.shadeRightBottom_, leftTop = source.shadeLeftTop_;
  const bool ltSet = source.shadeLTSet_;
  const qint16 h = source.hShadeOffSet_, v = source.vShadeOffSet_;
  setAngle(angle);
  setAStyle3D(style3D);
  setAShadeRightBottom(rightBottom);
  setAShadeLeftTop(leftTop);
  setAShadeLTSet(ltSet);
  setAHShadeOffSet(h);
  setAVShadeOffSet(v);
  notify();
}

// ---- TRotateLabel

namespace {
// pi/180 as the double with these bits; the angle is multiplied by it in one step.
constexpr double kDegToRad = std::bit_cast<double>(quint64(0x3F91DF46A2529D39));

// Truncation toward zero of one product.
int T(double x) {
  return int(std::trunc(x));
}
}  // namespace

TRotateLabel::TRotateLabel(QWidget* parent) : QWidget(parent) {
  resize(65, 17);
  // Transparent: nothing is filled beneath the caption, so the parent's painting shows through.
  setAutoFillBackground(false);
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(qRound(10.0 * logicalDpiY() / 72.0));  // 10 points on this screen
  f.setBold(true);
  setFont(f);
  style_ = new TLabelStyle(this);
  style_->setOnChange([this](QObject* sender) { StyleChanged(sender); });
  factor_ = kDegToRad;
  cos_ = 1.0;
  sin_ = 0.0;
  myTransparent_ = true;
  if (parent && parentColor_) color_ = parentsColor();
}

TRotateLabel::~TRotateLabel() {
  // The style outlives this destructor by a moment (it is freed with the label's children): tell no one.
  style_->setOnChange({});
}

void TRotateLabel::StyleChanged(QObject*) {
  update();
}

void TRotateLabel::setLabelStyle(const TLabelStyle* s) {
  if (!s) return;
  style_->Assign(*s);
  update();
}

void TRotateLabel::setMyTransparent(bool v) {
  if (v == myTransparent_) return;
  myTransparent_ = v;
  if (!v) {
    const TColor remembered = color_;
    setParentColor(true);
    setColor(remembered);
  }
  update();
}

void TRotateLabel::setCaption(const QString& caption) {
  const QString c = text::Cut(caption);
  if (c == caption_) return;
  caption_ = c;
  update();
}

void TRotateLabel::setColor(TColor c) {
  if (c == color_) return;
  color_ = c;
  parentColor_ = false;
  update();
}

TColor TRotateLabel::parentsColor() const {
  const QWidget* p = parentWidget();
  if (!p) return color_;
  const QVariant v = p->property("Color");
  if (v.isValid() && v.metaType() == QMetaType::fromType<qint32>()) return v.value<qint32>();
  return decor::ToTColor(p->palette().color(QPalette::Active, QPalette::Window));
}

void TRotateLabel::setParentColor(bool v) {
  if (v == parentColor_) return;
  parentColor_ = v;
  if (v && parentWidget()) {
    const TColor pc = parentsColor();
    if (pc != color_) {
      color_ = pc;
      update();
    }
  }
}

void TRotateLabel::setFontColor(TColor c) {
  if (c == fontColor_) return;
  fontColor_ = c;
  update();
}

void TRotateLabel::changeEvent(QEvent* event) {
  if ((event->type() == QEvent::ParentChange || event->type() == QEvent::PaletteChange) && parentColor_ &&
      parentWidget()) {
    const TColor pc = parentsColor();
    if (pc != color_) {
      color_ = pc;
      update();
    }
  }
  QWidget::changeEvent(event);
}

QFont TRotateLabel::drawingFont() const {
  return decor::TurnableFont(font());
}

void TRotateLabel::paintOn(decor::TCanvas& canvas) {
  TLabelStyle& st = *style_;
  const qint32 angle = st.angle_;
  const double radians = double(angle) * factor_;
  cos_ = std::cos(radians);
  sin_ = std::sin(radians);
  const QColor fontColor = decor::ResolveColor(fontColor_, palette());

  // An opaque label loses its 3D effect for good, without a notification.
  if (!myTransparent_) st.style3D_ = A3dNormal;

  int a = 0, b = 0;  // right-bottom and left-top offsets of the one-pixel passes
  if (st.style3D_ == A3dRaised) {
    a = 1;
    b = -1;
  } else if (st.style3D_ == A3dResit) {
    a = -1;
    b = 1;
  }

  canvas.setFont(drawingFont());
  canvas.setBrushClear();
  const QSize extent = canvas.textExtent(caption_);
  const double w = extent.width(), h = extent.height();

  const int cx = qint16(width()) / 2;
  const int cy = qint16(height()) / 2;
  // The origin is the top-left corner of the unturned text cell, placed so that the turned box is centred.
  const int x0 = qint16(cx - T(w / 2 * cos_) - T(h / 2 * sin_));
  const int y0 = qint16(cy + T(w / 2 * sin_) - T(h / 2 * cos_));

  if (!myTransparent_) {
    const double w2 = (w + 10) / 2, h2 = (h + 7) / 2;
    const auto P = [](int x, int y) { return QPoint(qint16(x), qint16(y)); };
    const std::array<QPoint, 4> corners = {
        P(cx - T(w2 * cos_) - T(h2 * sin_), cy + T(w2 * sin_) - T(h2 * cos_)),
        P(cx + T(w2 * cos_) - T(h2 * sin_), cy - T(w2 * sin_) - T(h2 * cos_)),
        P(cx + T(w2 * cos_) + T(h2 * sin_), cy - T(w2 * sin_) + T(h2 * cos_)),
        P(cx - T(w2 * cos_) + T(h2 * sin_), cy + T(w2 * sin_) + T(h2 * cos_)),
    };
    canvas.setBrushColor(decor::ResolveColor(color_, palette()));
    canvas.polygon(corners);
  }

  if (caption_.isEmpty()) return;
  const auto pass = [&](int x, int y, TColor c) {
    canvas.textOut(x, y, angle, decor::ResolveColor(c, palette()), caption_);
  };
  switch (st.style3D_) {
    case A3dResit:
    case A3dRaised:
      pass(x0 + b, y0 + b, st.shadeLeftTop_);
      pass(x0 + a, y0 + a, st.shadeRightBottom_);
      break;
    case A3dShadowed:
      pass(x0 + st.hShadeOffSet_, y0 + st.vShadeOffSet_, st.shadeRightBottom_);
      break;
    case A3dNormal:
      break;
  }
  canvas.textOut(x0, y0, angle, fontColor, caption_);
}

void TRotateLabel::paintEvent(QPaintEvent*) {
  // No erase or repaint is requested from here: the parent has already painted beneath the label, and a
  // request made while painting would start the next paint.
  QPainter painter(this);
  decor::QPainterCanvas canvas(painter);
  paintOn(canvas);
}
