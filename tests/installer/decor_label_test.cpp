// The rotated 3D label: origins, polygons and passes recorded for captions of known size; the style's
// setters and copy; the label's colour steps; the installer's title rendered into an image.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QImage>
#include <QMetaClassInfo>
#include <QMetaProperty>
#include <QPainter>
#include <QTest>
#include <bit>
#include <cmath>
#include <optional>

#include "Faces.h"
#include "Trotate.h"
#include "decor_recorder.h"
#include "fakes.h"
#include "fonts.h"
#include "support.h"

namespace {

using decortest::Op;
using decortest::Recorder;
using Poly = std::array<QPoint, 4>;

QColor rgb(TColor c) {
  return decor::ResolveColor(c, QPalette());
}

// Paints a label of the given size with a caption that measures `extent`.
Recorder paintLabel(TRotateLabel& label, QSize extent) {
  Recorder rec(extent);
  label.paintOn(rec);
  return rec;
}

struct GeometryCase {
  const char* name;
  int angle;
  QSize label, extent;
  QString caption;
  QPoint origin;             // of the main pass, transparent
  std::optional<Poly> poly;  // opaque background
};

const GeometryCase kGeometry[] = {
    {"angle 0",
     0,
     {200, 100},
     {100, 20},
     "Caption",
     {50, 40},
     Poly{{{45, 37}, {155, 37}, {155, 63}, {45, 63}}}},
    {"angle 90 reaches past the bounds",
     90,
     {200, 100},
     {100, 20},
     "Caption",
     {90, 100},
     Poly{{{87, 105}, {87, -5}, {113, -5}, {113, 105}}}},
    {"angle 180",
     180,
     {200, 100},
     {100, 20},
     "Caption",
     {150, 60},
     Poly{{{155, 63}, {45, 63}, {45, 37}, {155, 37}}}},
    {"angle 270", 270, {200, 100}, {100, 20}, "Caption", {110, 0}, std::nullopt},
    {"angle 30: sine just below a half", 30, {200, 100}, {100, 20}, "Caption", {53, 66}, std::nullopt},
    {"angle 359", 359, {200, 100}, {100, 20}, "Caption", {51, 41}, std::nullopt},
    {"odd sizes at 0", 0, {200, 100}, {101, 21}, "Caption", {50, 40}, std::nullopt},
    {"odd sizes at 180", 180, {200, 100}, {101, 21}, "Caption", {150, 60}, std::nullopt},
    {"empty caption", 0, {201, 101}, {0, 16}, "", {}, Poly{{{95, 39}, {105, 39}, {105, 61}, {95, 61}}}},
};

TEST(DecorLabelGeometry, OriginsAndPolygons) {
  for (const auto& k : kGeometry) {
    SCOPED_TRACE(k.name);
    TRotateLabel label(nullptr);
    label.resize(k.label);
    label.setCaption(k.caption);
    label.LabelStyle()->setAStyle3D(A3dNormal);
    label.LabelStyle()->setAngle(k.angle);

    const Recorder clear = paintLabel(label, k.extent);
    EXPECT_TRUE(clear.of(Op::Polygon).empty());
    const auto texts = clear.of(Op::Text);
    if (k.caption.isEmpty()) {
      EXPECT_TRUE(texts.empty());
    } else {
      ASSERT_EQ(texts.size(), 1u);
      EXPECT_EQ(texts[0].origin, k.origin);
      EXPECT_EQ(texts[0].angle, k.angle);
      EXPECT_EQ(texts[0].text, k.caption);
    }

    if (k.poly) {
      label.setMyTransparent(false);
      const Recorder opaque = paintLabel(label, k.extent);
      const auto polys = opaque.of(Op::Polygon);
      ASSERT_EQ(polys.size(), 1u);
      EXPECT_EQ(polys[0].points, *k.poly);
      EXPECT_EQ(opaque.of(Op::Text).size(), k.caption.isEmpty() ? 0u : 1u);
    }
  }
}

TEST(DecorLabelGeometry, OneMultiplyByTheStoredFactor) {
  TRotateLabel label(nullptr);
  EXPECT_EQ(std::bit_cast<quint64>(label.factor()), 0x3F91DF46A2529D39ull);
  EXPECT_EQ(label.cosine(), 1.0);
  EXPECT_EQ(label.sine(), 0.0);
  // Angles where Angle * factor and Angle * pi / 180 (two roundings) give different sines.
  const double factor = std::bit_cast<double>(0x3F91DF46A2529D39ull);
  for (const int angle : {3, 6, 12}) {
    SCOPED_TRACE(angle);
    const double oneMultiply = double(angle) * factor;
    ASSERT_NE(std::sin(oneMultiply), std::sin(double(angle) * M_PI / 180));
    label.LabelStyle()->setAngle(angle);
    paintLabel(label, {100, 20});
    EXPECT_EQ(label.sine(), std::sin(oneMultiply));
    EXPECT_EQ(label.cosine(), std::cos(oneMultiply));
  }
}

struct PassCase {
  const char* name;
  T3DEffectShort style;
  std::vector<std::pair<QPoint, TColor>> passes;  // offsets from the origin and colours, in order
};

TEST(DecorLabelPasses, ShadePassesThenTheCaption) {
  const PassCase cases[] = {
      {"normal", A3dNormal, {{{0, 0}, clBlack}}},
      {"raised: white up-left, grey down-right",
       A3dRaised,
       {{{-1, -1}, clWhite}, {{1, 1}, clGray}, {{0, 0}, clBlack}}},
      {"recessed swaps them", A3dResit, {{{1, 1}, clWhite}, {{-1, -1}, clGray}, {{0, 0}, clBlack}}},
      {"shadow 5 right, 5 up", A3dShadowed, {{{5, -5}, clGray}, {{0, 0}, clBlack}}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    TRotateLabel label(nullptr);
    label.resize(200, 100);
    label.setCaption("A&B");
    label.LabelStyle()->setAStyle3D(k.style);
    const Recorder rec = paintLabel(label, {100, 20});
    EXPECT_TRUE(rec.of(Op::Polygon).empty());
    // Transparent: the brush is clear before any text is drawn.
    ASSERT_EQ(rec.of(Op::BrushClear).size(), 1u);
    EXPECT_TRUE(rec.of(Op::Brush).empty());
    const auto texts = rec.of(Op::Text);
    ASSERT_EQ(texts.size(), k.passes.size());
    for (size_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(texts[i].origin, QPoint(50, 40) + k.passes[i].first) << i;
      EXPECT_EQ(texts[i].color, rgb(k.passes[i].second)) << i;
      EXPECT_EQ(texts[i].text, QStringLiteral("A&B")) << "the ampersand is drawn";
    }
  }
}

TEST(DecorLabelPasses, TheInstallersTitle) {
  TRotateLabel label(nullptr);
  label.resize(271, 57);
  label.setCaption("Tocsin Setup");
  TLabelStyle* s = label.LabelStyle();
  s->setAStyle3D(A3dShadowed);
  s->setAShadeRightBottom(clNavy);
  s->setAShadeLeftTop(clBlack);
  s->setAShadeLTSet(false);
  label.setFontColor(clWhite);
  const Recorder rec = paintLabel(label, {250, 56});
  const auto texts = rec.of(Op::Text);
  ASSERT_EQ(texts.size(), 2u);
  const QPoint o(135 - 125, 28 - 28);
  EXPECT_EQ(texts[0].origin, o + QPoint(5, -5));
  EXPECT_EQ(texts[0].color, QColor(0, 0, 128));
  EXPECT_EQ(texts[1].origin, o);
  EXPECT_EQ(texts[1].color, QColor(255, 255, 255));
  EXPECT_TRUE(rec.of(Op::Polygon).empty());
}

TEST(DecorLabelPasses, OpaqueDropsTheEffectForGoodWithoutNotifying) {
  TRotateLabel label(nullptr);
  label.resize(200, 100);
  label.setCaption("Caption");
  label.setColor(0x00FFEE);
  label.setMyTransparent(false);
  int notes = 0;
  label.LabelStyle()->setOnChange([&](QObject*) { ++notes; });
  const Recorder rec = paintLabel(label, {100, 20});
  EXPECT_EQ(label.LabelStyle()->AStyle3D(), A3dNormal);
  EXPECT_EQ(notes, 0);
  // Solid brush in Color, the polygon, then the caption alone (its cells take the brush too).
  std::vector<Op::Kind> kinds;
  for (const auto& op : rec.ops)
    if (op.kind != Op::Font) kinds.push_back(op.kind);
  EXPECT_EQ(kinds, (std::vector<Op::Kind>{Op::BrushClear, Op::Brush, Op::Polygon, Op::Text}));
  EXPECT_EQ(rec.of(Op::Brush)[0].color, QColor(0xEE, 0xFF, 0x00));
  label.setMyTransparent(true);
  const Recorder again = paintLabel(label, {100, 20});
  EXPECT_EQ(label.LabelStyle()->AStyle3D(), A3dNormal);
  EXPECT_EQ(again.of(Op::Text).size(), 1u);
  EXPECT_TRUE(again.of(Op::Polygon).empty());
}

TEST(DecorLabelPasses, DisabledLooksTheSame) {
  TRotateLabel label(nullptr);
  label.resize(200, 100);
  label.setCaption("Caption");
  const auto colours = [&] {
    std::vector<QColor> out;
    for (const auto& t : paintLabel(label, {100, 20}).of(Op::Text)) out.push_back(t.color);
    return out;
  };
  const auto enabled = colours();
  label.setEnabled(false);
  EXPECT_EQ(colours(), enabled);
}

// ---- style setters

struct Counted {
  TLabelStyle style;
  int notes = 0;
  Counted() {
    style.setOnChange([this](QObject* sender) {
      EXPECT_EQ(sender, &style);
      ++notes;
    });
  }
};

TEST(DecorLabelStyle, StartValuesAndPublishedOrder) {
  TRotateLabel label(nullptr);
  const TLabelStyle* s = label.LabelStyle();
  EXPECT_EQ(s->Angle(), 0);
  EXPECT_EQ(s->AStyle3D(), A3dRaised);
  EXPECT_EQ(s->AHShadeOffSet(), 5);
  EXPECT_EQ(s->AVShadeOffSet(), -5);
  EXPECT_EQ(s->AShadeRightBottom(), clGray);
  EXPECT_EQ(s->AShadeLeftTop(), clWhite);
  EXPECT_FALSE(s->AShadeLTSet());
  EXPECT_TRUE(s->OnChange());

  const QMetaObject* mo = s->metaObject();
  const char* order[] = {"Angle",       "AStyle3D",      "AShadeRightBottom", "AShadeLeftTop",
                         "AShadeLTSet", "AHShadeOffSet", "AVShadeOffSet"};
  const char* defaults[] = {"0", "A3dRaised", "0x808080", "0xFFFFFF", "true", "5", "-5"};
  ASSERT_EQ(mo->propertyCount() - mo->propertyOffset(), 7);
  for (int i = 0; i < 7; ++i) {
    EXPECT_STREQ(mo->property(mo->propertyOffset() + i).name(), order[i]);
    const int ci = mo->indexOfClassInfo(QByteArray("default:") + order[i]);
    ASSERT_GE(ci, 0) << order[i];
    EXPECT_STREQ(mo->classInfo(ci).value(), defaults[i]) << order[i];
  }
  // Declared True, started False: a layout stores it exactly when it is False.
  EXPECT_TRUE(s->isAShadeLTSetStored());
  EXPECT_FALSE(s->isAStyle3DStored());
}

// The names a stored layout lists, read through the meta-object as a form writer reads them: the class's
// own published properties, in order, that decor::IsStored() takes.
static QStringList storedNames(const QObject& o) {
  const QMetaObject* mo = o.metaObject();
  QStringList names;
  for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i)
    if (decor::IsStored(&o, mo->property(i).name())) names << mo->property(i).name();
  return names;
}

TEST(DecorLabelStyle, AStoredLayoutListsWhatDiffersFromTheDeclaredDefaults) {
  TRotateLabel label(nullptr);
  TLabelStyle& s = *label.LabelStyle();
  // AShadeLTSet is declared True and starts False.
  EXPECT_EQ(storedNames(s), QStringList{"AShadeLTSet"});
  s.setAngle(90);
  s.setAStyle3D(A3dShadowed);
  s.setAShadeRightBottom(clNavy);
  s.setAShadeLeftTop(clBlack);
  s.setAHShadeOffSet(2);
  s.setAVShadeOffSet(3);
  EXPECT_EQ(storedNames(s), (QStringList{"Angle", "AStyle3D", "AShadeRightBottom", "AShadeLeftTop",
                                         "AShadeLTSet", "AHShadeOffSet", "AVShadeOffSet"}));
  s.setAShadeLTSet(true);  // the left-top colour is white again while it is set
  s.setAngle(0);
  EXPECT_EQ(storedNames(s), (QStringList{"AStyle3D", "AShadeRightBottom", "AHShadeOffSet", "AVShadeOffSet"}));

  // The label: Color only while ParentColor is False; properties without a rule are always stored.
  EXPECT_EQ(storedNames(label), (QStringList{"LabelStyle", "Caption", "FontColor"}));
  label.setMyTransparent(false);
  EXPECT_EQ(storedNames(label), (QStringList{"LabelStyle", "MyTransparent", "Caption", "FontColor"}));
  label.setColor(clNavy);
  EXPECT_EQ(storedNames(label),
            (QStringList{"LabelStyle", "MyTransparent", "Caption", "Color", "FontColor", "ParentColor"}));
  EXPECT_FALSE(decor::IsStored(&label, "NoSuchProperty"));
}

TEST(DecorLabelStyle, AngleComparesBeforeItsRangeCheck) {
  struct Case {
    qint32 from, to, want;
    bool notifies;
  };
  const Case cases[] = {
      {0, -1, 0, true},    {0, 360, 0, true},    {0, 1000, 0, true}, {0, 500, 0, true},
      {45, 45, 45, false}, {45, 359, 359, true}, {10, 0, 0, true},
  };
  for (const auto& k : cases) {
    Counted c;
    c.style.setAngle(k.from);
    c.notes = 0;
    c.style.setAngle(k.to);
    EXPECT_EQ(c.style.Angle(), k.want) << k.from << " -> " << k.to;
    EXPECT_EQ(c.notes, k.notifies ? 1 : 0) << k.from << " -> " << k.to;
  }
}

TEST(DecorLabelStyle, PlainSettersNotifyOnlyOnChange) {
  Counted c;
  c.style.setAStyle3D(A3dRaised);
  c.style.setAShadeRightBottom(clGray);
  c.style.setAShadeLeftTop(clWhite);
  EXPECT_EQ(c.notes, 0);
  c.style.setAStyle3D(A3dResit);
  c.style.setAShadeRightBottom(clNavy);
  c.style.setAShadeLeftTop(clBlack);
  EXPECT_EQ(c.notes, 3);
  EXPECT_EQ(c.style.AShadeLeftTop(), clBlack);
}

TEST(DecorLabelStyle, OffsetsNotifyOnlyForTheDropShadow) {
  Counted c;
  c.style.setAHShadeOffSet(7);
  c.style.setAVShadeOffSet(3);
  EXPECT_EQ(c.notes, 0);
  EXPECT_EQ(c.style.AHShadeOffSet(), 7);
  EXPECT_EQ(c.style.AVShadeOffSet(), 3);
  c.style.setAStyle3D(A3dShadowed);
  c.notes = 0;
  c.style.setAHShadeOffSet(8);
  c.style.setAVShadeOffSet(4);
  c.style.setAVShadeOffSet(4);
  EXPECT_EQ(c.notes, 2);
}

TEST(DecorLabelStyle, LeftTopLock) {
  Counted c;
  c.style.setAShadeLeftTop(clBlack);
  c.notes = 0;
  // Raised and a saved colour that is not white: setting the lock notifies, and again when set again.
  c.style.setAShadeLTSet(true);
  EXPECT_EQ(c.style.AShadeLeftTop(), clWhite);
  EXPECT_EQ(c.notes, 1);
  c.style.setAShadeLTSet(true);
  EXPECT_EQ(c.notes, 2);
  // Locked: other colours are ignored.
  c.style.setAShadeLeftTop(clNavy);
  EXPECT_EQ(c.style.AShadeLeftTop(), clWhite);
  EXPECT_EQ(c.notes, 2);
  // Clearing brings black back, silently.
  c.style.setAShadeLTSet(false);
  EXPECT_EQ(c.style.AShadeLeftTop(), clBlack);
  EXPECT_EQ(c.notes, 2);
  c.style.setAShadeLTSet(false);
  EXPECT_EQ(c.notes, 2);

  // Not for the drop shadow, nor when the saved colour is white.
  Counted shadow;
  shadow.style.setAStyle3D(A3dShadowed);
  shadow.style.setAShadeLeftTop(clBlack);
  shadow.notes = 0;
  shadow.style.setAShadeLTSet(true);
  EXPECT_EQ(shadow.notes, 0);
  Counted white;
  white.style.setAShadeLTSet(true);
  EXPECT_EQ(white.notes, 0);
}

TEST(DecorLabelStyle, CopyGoesThroughTheTargetsSettersThenNotifiesOnce) {
  // Target locked with black saved; source free with navy: navy is ignored, then the source's False clears
  // the lock and black comes back.
  Counted target;
  target.style.setAShadeLeftTop(clBlack);
  target.style.setAShadeLTSet(true);
  TLabelStyle source;
  source.setAngle(90);
  source.setAStyle3D(A3dShadowed);
  source.setAShadeRightBottom(clNavy);
  source.setAShadeLeftTop(clNavy);
  source.setAHShadeOffSet(2);
  source.setAVShadeOffSet(-2);
  target.notes = 0;
  target.style.Assign(source);
  EXPECT_EQ(target.style.Angle(), 90);
  EXPECT_EQ(target.style.AStyle3D(), A3dShadowed);
  EXPECT_EQ(target.style.AShadeRightBottom(), clNavy);
  EXPECT_EQ(target.style.AShadeLeftTop(), clBlack);
  EXPECT_FALSE(target.style.AShadeLTSet());
  EXPECT_EQ(target.style.AHShadeOffSet(), 2);
  EXPECT_EQ(target.style.AVShadeOffSet(), -2);
  // Angle, AStyle3D, AShadeRightBottom, both offsets (now shadowed), and the closing one.
  EXPECT_EQ(target.notes, 6);

  // An equal style: only the closing notification.
  Counted same;
  TLabelStyle plain;
  same.style.Assign(plain);
  EXPECT_EQ(same.notes, 1);
  // Locked both: the source's colour is ignored and the target stays locked.
  Counted locked;
  locked.style.setAShadeLTSet(true);
  TLabelStyle lockedSource;
  lockedSource.setAShadeLeftTop(clNavy);
  lockedSource.setAShadeLTSet(true);
  locked.style.Assign(lockedSource);
  EXPECT_EQ(locked.style.AShadeLeftTop(), clWhite);
  EXPECT_TRUE(locked.style.AShadeLTSet());
  // The handler is not copied.
  EXPECT_TRUE(locked.style.OnChange());
  EXPECT_FALSE(lockedSource.OnChange());
}

// ---- the label

TEST(DecorLabel, Construction) {
  TRotateLabel label(nullptr);
  EXPECT_EQ(label.size(), QSize(65, 17));
  EXPECT_TRUE(label.MyTransparent());
  EXPECT_FALSE(label.autoFillBackground());
  EXPECT_EQ(label.font().family(), QStringLiteral("Arial"));
  EXPECT_TRUE(label.font().bold());
  EXPECT_EQ(label.font().pixelSize(), qRound(10.0 * label.logicalDpiY() / 72.0));
  EXPECT_EQ(label.FontColor(), clWindowText);
  EXPECT_EQ(label.Color(), clWindow);
  EXPECT_TRUE(label.ParentColor());
  const QMetaObject* mo = label.metaObject();
  EXPECT_STREQ(mo->property(mo->propertyOffset()).name(), "LabelStyle");
  EXPECT_STREQ(mo->property(mo->propertyOffset() + 1).name(), "MyTransparent");
}

TEST(DecorLabel, CaptionIsCutAt255) {
  TRotateLabel label(nullptr);
  label.setCaption(QString(300, 'x'));
  EXPECT_EQ(label.Caption().size(), 255);
}

TEST(DecorLabel, LabelStyleCopiesIntoItsOwnObject) {
  TRotateLabel label(nullptr);
  TLabelStyle* own = label.LabelStyle();
  TLabelStyle other;
  other.setAngle(45);
  label.setLabelStyle(&other);
  EXPECT_EQ(label.LabelStyle(), own);
  EXPECT_EQ(own->Angle(), 45);
  label.setLabelStyle(nullptr);
  EXPECT_EQ(own->Angle(), 45);
}

TEST(DecorLabel, OpaqueKeepsColourAndLetsParentColourFollowOnlyWhenTheyAgree) {
  struct Case {
    const char* name;
    bool withParent;
    std::optional<TColor> own;  // set before switching, clearing ParentColor
    TColor wantColour;
    bool wantParentColor;
  };
  const TColor parentColour = 0x0000FF;  // the parent's window colour, red
  const Case cases[] = {
      {"already following the parent", true, std::nullopt, parentColour, true},
      {"own colour kept", true, 0x00FF00, 0x00FF00, false},
      {"own colour equal to the parent's", true, parentColour, parentColour, true},
      {"no parent", false, 0x00FF00, 0x00FF00, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    QWidget parent;
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, QColor(255, 0, 0));
    parent.setPalette(pal);
    TRotateLabel label(nullptr);
    if (k.own) label.setColor(*k.own);
    if (k.withParent) label.setParent(&parent);
    if (k.own) {
      EXPECT_FALSE(label.ParentColor());
    }
    label.setMyTransparent(false);
    EXPECT_EQ(label.Color(), k.wantColour);
    EXPECT_EQ(label.ParentColor(), k.wantParentColor);
  }
}

TEST(DecorLabel, ChangesRepaintAndPaintingAsksForNoFurtherPaint) {
  QWidget parent;
  parent.resize(300, 120);
  TRotateLabel label(&parent);
  support::PaintCounter counter(&label);
  label.setGeometry(10, 10, 200, 100);
  label.setCaption("Caption");
  label.setMyTransparent(false);
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  TOCSIN_WAIT_UNTIL(counter.paints > 0);
  // A paint of the opaque label must not schedule another: after the event queue drains, the count stays.
  const int settled = counter.paints;
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.paints, settled);
  label.LabelStyle()->setAngle(45);
  TOCSIN_WAIT_EQ(counter.paints, settled + 1);
  label.setCaption("Other");
  TOCSIN_WAIT_EQ(counter.paints, settled + 2);
  label.setFontColor(clNavy);
  TOCSIN_WAIT_EQ(counter.paints, settled + 3);
}

// ---- rendered

// Bounding box of the pixels that pass `ink` in img.
QRect inkBox(const QImage& img, const std::function<bool(QRgb)>& ink) {
  QRect box;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (ink(img.pixel(x, y))) box |= QRect(x, y, 1, 1);
  return box;
}

// Any trace of the white caption on black: the navy shadow has no red at all.
bool whiteInk(QRgb p) {
  return qRed(p) > 0;
}

TEST(DecorLabelRendered, TheInstallersTitleSitsInsideTheLabel) {
  QFont font("Britannic Bold");
  font.setPixelSize(48);
  font.setBold(true);
  TOCSIN_REQUIRE(QFontInfo(decor::TurnableFont(font)).family() == "Gillius ADF Cond", "fonts-adf-gillius");
  QWidget backdrop;
  backdrop.resize(400, 120);
  QPalette pal = backdrop.palette();
  pal.setColor(QPalette::Window, Qt::black);
  backdrop.setPalette(pal);
  backdrop.setAutoFillBackground(true);
  TRotateLabel title(&backdrop);
  title.setGeometry(0, 0, 271, 57);
  title.setCaption("Tocsin Setup");
  title.LabelStyle()->setAStyle3D(A3dShadowed);
  title.LabelStyle()->setAShadeRightBottom(clNavy);
  title.LabelStyle()->setAShadeLeftTop(clBlack);
  title.LabelStyle()->setAShadeLTSet(false);
  title.setFont(font);
  title.setFontColor(clWhite);
  const QImage shot = backdrop.grab().toImage().convertToFormat(QImage::Format_RGB32);

  // The same caption drawn unclipped, for the size of its ink.
  const QFont drawn = title.drawingFont();
  QImage free(600, 200, QImage::Format_RGB32);
  free.fill(Qt::black);
  {
    QPainter p(&free);
    p.setFont(drawn);
    p.setPen(Qt::white);
    p.drawText(50, 120, "Tocsin Setup");
  }
  const QRect whole = inkBox(free, whiteInk);
  ASSERT_FALSE(whole.isEmpty());

  const QRect white = inkBox(shot, whiteInk);
  const QRect label(0, 0, 271, 57);
  EXPECT_TRUE(label.contains(white)) << "white ink outside the label";
  // Nothing of the caption is cut away: its ink is as large as when drawn freely.
  EXPECT_EQ(white.size(), whole.size());
  // And it is centred on the label to within a few pixels.
  EXPECT_LE(std::abs(white.center().x() - label.center().x()), 6);
  // The navy shadow lies up and to the right of the white caption.
  const QRect navy = inkBox(shot, [](QRgb p) { return qBlue(p) > 60 && qRed(p) < 40 && qGreen(p) < 40; });
  ASSERT_FALSE(navy.isEmpty());
  EXPECT_GT(navy.right(), white.right());
  EXPECT_LT(navy.top(), white.top());
}

TEST(DecorLabelRendered, TurnedCaptionReadsBottomToTop) {
  QWidget parent;
  parent.resize(100, 200);
  parent.setAutoFillBackground(true);
  QPalette pal = parent.palette();
  pal.setColor(QPalette::Window, Qt::black);
  parent.setPalette(pal);
  TRotateLabel label(&parent);
  label.setGeometry(0, 0, 100, 200);
  label.setCaption("L");
  QFont f("DejaVu Sans");
  f.setPixelSize(60);
  label.setFont(f);
  label.setFontColor(clWhite);
  label.LabelStyle()->setAStyle3D(A3dNormal);
  label.LabelStyle()->setAngle(90);
  const QImage shot = parent.grab().toImage();
  const QRect ink = inkBox(shot, whiteInk);
  ASSERT_FALSE(ink.isEmpty());
  // An upright L turned counter-clockwise lies on its stem, which now runs along the bottom, with its foot
  // rising at the right end: wider than tall and heavier in its bottom rows (turned clockwise, the stem would
  // run along the top).
  EXPECT_GT(ink.width(), ink.height());
  int bottomRowInk = 0, topRowInk = 0;
  for (int x = ink.left(); x <= ink.right(); ++x) {
    bottomRowInk += whiteInk(shot.pixel(x, ink.bottom() - 2));
    topRowInk += whiteInk(shot.pixel(x, ink.top() + 2));
  }
  EXPECT_GT(bottomRowInk, topRowInk);
}

TEST(DecorFaces, StandInsAndTheFallbackWhenAFaceDoesNotTurn) {
  // The family without the foundry that a "Family [Foundry]" name adds.
  const auto family = [](const QString& name) { return name.section(QStringLiteral(" ["), 0, 0); };
  const auto drawn = [&](const char* face) { return family(QFontInfo(QFont(StandInFace(face))).family()); };
  EXPECT_EQ(drawn("arial"), QStringLiteral("Nimbus Sans"));
  EXPECT_TRUE(drawn("Britannic Bold") == "Gillius ADF Cond" ||
              drawn("Britannic Bold") == "Nimbus Sans Narrow");
  EXPECT_EQ(StandInFace("DejaVu Serif"), QStringLiteral("DejaVu Serif"));
  const auto onlyDejaVu = [](const QFont& f) { return f.family() == "DejaVu Sans"; };
  EXPECT_EQ(decor::TurnableFont(QFont("Fixed"), onlyDejaVu, {"Nimbus Sans", "DejaVu Sans"}).family(),
            QStringLiteral("DejaVu Sans"));
  const auto none = [](const QFont&) { return false; };
  EXPECT_EQ(family(decor::TurnableFont(QFont("Arial"), none, {"DejaVu Sans"}).family()),
            QStringLiteral("Nimbus Sans"));
  EXPECT_TRUE(decor::Turns(QFont("DejaVu Sans")));
}

}  // namespace
