#pragma once
// TRotateLabel: a label whose caption is turned by a whole number of degrees about the control's centre,
// with an optional 3D effect made of offset copies in two shade colours, drawn straight onto whatever the
// parent painted beneath (transparent) or onto a turned rectangle in its own colour (opaque). The look is a
// separate TLabelStyle that reports each change to the label, which then repaints.
#include <QObject>
#include <QWidget>
#include <functional>

#include "Canvas.h"

class TRotateLabel;

namespace decor {
// Whether a layout stores the property of object: the class's invokable isNAMEStored() when it has one (Qt 6
// takes no function for a property's STORED), else the property's STORED attribute. False for a property
// that object does not have.
bool IsStored(const QObject* object, const char* property);
}  // namespace decor

class TLabelStyle : public QObject {
  Q_OBJECT
 public:
  enum T3DEffectShort : quint8 { A3dNormal, A3dResit, A3dRaised, A3dShadowed };
  Q_ENUM(T3DEffectShort)

  // Published in this order, each declared default as class info "default:NAME". A layout lists only the
  // values that differ from it (isNAMEStored, see decor::IsStored) and applies them through the setters in
  // this order, so AShadeLeftTop always arrives before AShadeLTSet. (OnChange stands first among the
  // published values; it is a handler, set with setOnChange.)
  Q_PROPERTY(qint32 Angle READ Angle WRITE setAngle)
  Q_PROPERTY(T3DEffectShort AStyle3D READ AStyle3D WRITE setAStyle3D)
  Q_PROPERTY(qint32 AShadeRightBottom READ AShadeRightBottom WRITE setAShadeRightBottom)
  Q_PROPERTY(qint32 AShadeLeftTop READ AShadeLeftTop WRITE setAShadeLeftTop)
  Q_PROPERTY(bool AShadeLTSet READ AShadeLTSet WRITE setAShadeLTSet)
  Q_PROPERTY(qint16 AHShadeOffSet READ AHShadeOffSet WRITE setAHShadeOffSet)
  Q_PROPERTY(qint16 AVShadeOffSet READ AVShadeOffSet WRITE setAVShadeOffSet)
  Q_CLASSINFO("default:Angle", "0")
  Q_CLASSINFO("default:AStyle3D", "A3dRaised")
  Q_CLASSINFO("default:AShadeRightBottom", "0x808080")
  Q_CLASSINFO("default:AShadeLeftTop", "0xFFFFFF")
  // Declared True although a new style starts False: a layout stores it only when False.
  Q_CLASSINFO("default:AShadeLTSet", "true")
  Q_CLASSINFO("default:AHShadeOffSet", "5")
  Q_CLASSINFO("default:AVShadeOffSet", "-5")

  // Called with the style as sender; empty means nobody is told.
  using TNotifyEvent = std::function<void(QObject* sender)>;

  explicit TLabelStyle(QObject* parent = nullptr) : QObject(parent) {}

  qint32 Angle() const { return angle_; }
  T3DEffectShort AStyle3D() const { return style3D_; }
  TColor AShadeRightBottom() const { return shadeRightBottom_; }
  TColor AShadeLeftTop() const { return shadeLeftTop_; }
  bool AShadeLTSet() const { return shadeLTSet_; }
  qint16 AHShadeOffSet() const { return hShadeOffSet_; }
  qint16 AVShadeOffSet() const { return vShadeOffSet_; }
  const TNotifyEvent& OnChange() const { return onChange_; }

  // Equal: nothing. Otherwise stored; a value outside 0..359 becomes 0; notifies.
  void setAngle(qint32 v);
  // Different: stored, notifies.
  void setAStyle3D(T3DEffectShort v);
  void setAShadeRightBottom(TColor v);
  // Different and not locked by AShadeLTSet: stored, notifies. Ignored while AShadeLTSet is True.
  void setAShadeLeftTop(TColor v);
  // Setting it saves the left-top colour and makes it white; clearing it brings the saved colour back,
  // silently. Notifies (changed or not) only while set, raised or recessed, and the saved colour not white.
  void setAShadeLTSet(bool v);
  // Different: stored; notifies only for the drop shadow, the one effect that uses the offsets.
  void setAHShadeOffSet(qint16 v);
  void setAVShadeOffSet(qint16 v);
  // A plain store: replacing the label's own handler stops its repaints on style changes.
  void setOnChange(TNotifyEvent handler) { onChange_ = std::move(handler); }

  // Copies source through this style's setters (Angle, AStyle3D, AShadeRightBottom, AShadeLeftTop,
  // AShadeLTSet, AHShadeOffSet, AVShadeOffSet), then notifies once more. Neither the saved left-top colour
  // nor the handler is copied.
  void Assign(const TLabelStyle& source);

  Q_INVOKABLE bool isAngleStored() const { return angle_ != 0; }
  Q_INVOKABLE bool isAStyle3DStored() const { return style3D_ != A3dRaised; }
  Q_INVOKABLE bool isAShadeRightBottomStored() const { return shadeRightBottom_ != clGray; }
  Q_INVOKABLE bool isAShadeLeftTopStored() const { return shadeLeftTop_ != clWhite; }
  Q_INVOKABLE bool isAShadeLTSetStored() const { return !shadeLTSet_; }
  Q_INVOKABLE bool isAHShadeOffSetStored() const { return hShadeOffSet_ != 5; }
  Q_INVOKABLE bool isAVShadeOffSetStored() const { return vShadeOffSet_ != -5; }

 private:
  friend class TRotateLabel;
  void notify();

  qint32 angle_ = 0;
  T3DEffectShort style3D_ = A3dRaised;
  qint16 hShadeOffSet_ = 5;
  qint16 vShadeOffSet_ = -5;
  TColor shadeRightBottom_ = clGray;
  TColor shadeLeftTop_ = clWhite;
  TColor savedLeftTop_ = clWhite;
  bool shadeLTSet_ = false;
  TNotifyEvent onChange_;
};

using T3DEffectShort = TLabelStyle::T3DEffectShort;
inline constexpr T3DEffectShort A3dNormal = TLabelStyle::A3dNormal;
inline constexpr T3DEffectShort A3dResit = TLabelStyle::A3dResit;
inline constexpr T3DEffectShort A3dRaised = TLabelStyle::A3dRaised;
inline constexpr T3DEffectShort A3dShadowed = TLabelStyle::A3dShadowed;

class TRotateLabel : public QWidget {
  Q_OBJECT
 public:
  // Published in this order, declared defaults as class info "default:NAME". The caption's colour, part of
  // the font, is FontColor.
  Q_PROPERTY(TLabelStyle* LabelStyle READ LabelStyle WRITE setLabelStyle)
  Q_PROPERTY(bool MyTransparent READ MyTransparent WRITE setMyTransparent)
  Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
  Q_PROPERTY(qint32 Color READ Color WRITE setColor)
  Q_PROPERTY(qint32 FontColor READ FontColor WRITE setFontColor)
  Q_PROPERTY(bool ParentColor READ ParentColor WRITE setParentColor)
  Q_CLASSINFO("default:MyTransparent", "true")
  Q_CLASSINFO("default:Color", "clWindow")
  Q_CLASSINFO("default:ParentColor", "true")

  // 65 x 17, bold "Arial" of 10 points, transparent, a new style whose changes repaint the label.
  explicit TRotateLabel(QWidget* parent);
  ~TRotateLabel() override;

  // The label's own style object; it lives exactly as long as the label.
  TLabelStyle* LabelStyle() const { return style_; }
  // Copies s into the label's own style (see TLabelStyle::Assign), then repaints; the label never takes s.
  // A null s changes nothing.
  void setLabelStyle(const TLabelStyle* s);

  bool MyTransparent() const { return myTransparent_; }
  // Changing it repaints. Switching to opaque keeps Color and lets ParentColor follow the parent's colour
  // only when the two agree.
  void setMyTransparent(bool v);
  Q_INVOKABLE bool isMyTransparentStored() const { return !myTransparent_; }

  QString Caption() const { return caption_; }
  // At most 255 characters; a change repaints.
  void setCaption(const QString& caption);

  // Fill colour of the opaque background.
  TColor Color() const { return color_; }
  // A different value is stored, clears ParentColor and repaints.
  void setColor(TColor c);
  Q_INVOKABLE bool isColorStored() const { return !parentColor_; }
  bool ParentColor() const { return parentColor_; }
  // True adopts the parent's colour: its "Color" property when it has one, else its window colour.
  void setParentColor(bool v);
  Q_INVOKABLE bool isParentColorStored() const { return !parentColor_; }

  // The caption's colour (the font's colour); clWindowText, the default, is the palette's window text.
  TColor FontColor() const { return fontColor_; }
  void setFontColor(TColor c);

  // The degree-to-radian factor and the cosine and sine of the last paint (1.0 and 0.0 before the first).
  double factor() const { return factor_; }
  double cosine() const { return cos_; }
  double sine() const { return sin_; }

  // One paint of the label on any surface, in the label's own coordinates.
  void paintOn(decor::TCanvas& canvas);

  // The font the caption is measured and drawn in: the label's font with its face replaced by an installed
  // outline face where the named one is missing or cannot be turned.
  QFont drawingFont() const;

  // The size a new label starts with.
  QSize sizeHint() const override { return QSize(65, 17); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void StyleChanged(QObject* sender);
  TColor parentsColor() const;

  double factor_;
  double cos_ = 1.0;
  double sin_ = 0.0;
  TLabelStyle* style_ = nullptr;
  bool myTransparent_ = true;
  QString caption_;
  TColor color_ = clWindow;
  bool parentColor_ = true;
  TColor fontColor_ = clWindowText;
};
