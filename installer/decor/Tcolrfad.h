#pragma once
// TColorFade: a control that covers its parent's client area with a fade between one of seven pure colours
// and black, drawn as 256 solid bands on a fixed grid whatever its size.
#include <QWidget>

#include "Canvas.h"

class TColorFade : public QWidget {
  Q_OBJECT
 public:
  enum TDirection : quint8 { bdUp, bdDown, bdLeft, bdRight, bdHorzIn, bdHorzOut, bdVertIn, bdVertOut };
  Q_ENUM(TDirection)
  enum TBackClrs : quint8 { clRed, clLime, clYellow, clBlue, clFuchsia, clAqua, clWhite };
  Q_ENUM(TBackClrs)

  // Published in this order, declared defaults as class info "default:NAME"; a layout stores a property only
  // when it differs from its declared default (isNAMEStored).
  Q_PROPERTY(TDirection Direction READ Direction WRITE setDirection)
  Q_PROPERTY(TBackClrs Color READ Color WRITE setColor)
  Q_CLASSINFO("default:Direction", "bdUp")
  Q_CLASSINFO("default:Color", "clBlue")

  // Fills the parent's client area and follows it when the parent is resized. Paints nothing yet.
  explicit TColorFade(QWidget* parent);

  TDirection Direction() const { return direction_; }
  TBackClrs Color() const { return color_; }
  // Both store the value and repaint at once, even when it is unchanged.
  void setDirection(TDirection d);
  void setColor(TBackClrs c);
  bool isDirectionStored() const { return direction_ != bdUp; }
  bool isColorStored() const { return color_ != clBlue; }

  // Called once a layout has been applied; nothing beyond the base's processing.
  virtual void Loaded() {}

  // The whole fade of a Width x Height control, on any surface.
  void paintOn(decor::TCanvas& canvas) const;

  // The RGB triple of a member, as 0x00RRGGBB.
  static QRgb rgbOf(TBackClrs c);

  // The parent's client area, which the control always fills.
  QSize sizeHint() const override { return parentWidget() ? parentWidget()->contentsRect().size() : QSize(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void alignToParent();
  void FadeHorz(decor::TCanvas& canvas, QRgb s, QRgb e) const;
  void FadeVert(decor::TCanvas& canvas, QRgb s, QRgb e) const;
  void FadeHorzInOut(decor::TCanvas& canvas, QRgb s, QRgb e) const;
  void FadeVertInOut(decor::TCanvas& canvas, QRgb s, QRgb e) const;

  TDirection direction_ = bdUp;
  TBackClrs color_ = clBlue;
  QWidget* watchedParent_ = nullptr;
};
