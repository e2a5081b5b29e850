#include "Smiley.h"

#include <QMouseEvent>
#include <QPainter>

TSmiley::TSmiley(QWidget* parent) : QWidget(parent) {
  setFixedSize(26, 26);
  setMood(smHappy);
  FSavedMood = smHappy;
}

void TSmiley::setMood(TMood m) {
  FMood = m;
  FBitmap = LoadBitmap(QString::fromLatin1(MoodBitmapNames[m]));
  update();
}

void TSmiley::paintEvent(QPaintEvent*) {
  // The picture drawn for this screen's pixel ratio; at ratio 1 the one that Picture() holds.
  QPainter p(this);
  p.drawPixmap(0, 0,
               PictureAt(*FindPicture(QString::fromLatin1(MoodBitmapNames[FMood])), devicePixelRatioF()));
}

void TSmiley::mousePressEvent(QMouseEvent* e) {
  QWidget::mousePressEvent(e);
  if (e->button() == Qt::RightButton) return;  // the window's menu takes it
  e->accept();
  FSavedMood = FMood;
  setMood(smSad);
}

void TSmiley::mouseReleaseEvent(QMouseEvent* e) {
  QWidget::mouseReleaseEvent(e);
  if (e->button() == Qt::RightButton) return;
  e->accept();
  setMood(FSavedMood);
}
