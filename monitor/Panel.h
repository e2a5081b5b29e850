#pragma once
// A bevelled panel: an outer and an inner bevel, each raised, lowered or none, of BevelWidth pixels,
// filled with Color (the button face when unset) and an optional centred caption, which is also its
// accessible name.
#include <QColor>
#include <QWidget>

class TPanel : public QWidget {
  Q_OBJECT
 public:
  enum TBevelCut { bvNone, bvLowered, bvRaised };
  Q_ENUM(TBevelCut)
  Q_PROPERTY(TBevelCut BevelInner READ BevelInner WRITE setBevelInner)
  Q_PROPERTY(TBevelCut BevelOuter READ BevelOuter WRITE setBevelOuter)
  Q_PROPERTY(int BevelWidth READ BevelWidth WRITE setBevelWidth)
  Q_PROPERTY(QColor Color READ Color WRITE setColor)
  Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
  Q_PROPERTY(bool ElideCaption READ ElideCaption WRITE setElideCaption)

  explicit TPanel(QWidget* parent = nullptr);

  TBevelCut BevelInner() const { return inner_; }
  void setBevelInner(TBevelCut v);
  TBevelCut BevelOuter() const { return outer_; }
  void setBevelOuter(TBevelCut v);
  int BevelWidth() const { return width_; }
  void setBevelWidth(int v);
  QColor Color() const { return color_; }
  void setColor(const QColor& c);
  QString Caption() const { return caption_; }
  void setCaption(const QString& s);
  // A caption that does not fit is cut with an ellipsis at its end (off: it is drawn centred and clipped).
  bool ElideCaption() const { return elide_; }
  void setElideCaption(bool on);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  TBevelCut inner_ = bvNone;
  TBevelCut outer_ = bvRaised;
  int width_ = 1;
  QColor color_;
  QString caption_;
  bool elide_ = false;
};
