#pragma once
// The mood face: a 26 by 26 picture that shows one of six moods. Pressing a mouse button on it (other than
// the right one, which opens the window's menu) shows the sad face until the button is released.
#include <QPixmap>
#include <QString>
#include <QWidget>

#include "Pictures.h"

class TSmiley : public QWidget {
  Q_OBJECT
 public:
  enum TMood { smHappy, smSad, smShades, smTongue, smIndifferent, smOoh };
  Q_ENUM(TMood)
  Q_PROPERTY(TMood Mood READ Mood WRITE setMood)

  explicit TSmiley(QWidget* parent = nullptr);

  TMood Mood() const { return FMood; }
  // Stores the mood and shows its picture at once.
  void setMood(TMood m);
  TMood SavedMood() const { return FSavedMood; }
  const QPixmap& Picture() const { return FBitmap; }

  QSize sizeHint() const override { return {26, 26}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  TMood FMood = smHappy;
  TMood FSavedMood = smHappy;
  QPixmap FBitmap;
};
