#include "Smiley.h"

#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>

// The pictures are compiled into this static library; nothing would pull them into the program otherwise.
static void initPictures() {
  Q_INIT_RESOURCE(monitor);
}

const char* const MoodBitmapNames[6] = {"smHappy", "smSad", "smShades", "smTongue", "smIndifferent", "smOoh"};

QPixmap LoadBitmap(const QString& name) {
  static const bool initialised = (initPictures(), true);
  Q_UNUSED(initialised);
  const QDir pictures(QStringLiteral(":/pictures"));
  for (const QFileInfo& f : pictures.entryInfoList(QDir::Files)) {
    if (f.completeBaseName().compare(name, Qt::CaseInsensitive) == 0) return QPixmap(f.filePath());
  }
  return {};
}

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
  QPainter p(this);
  p.drawPixmap(0, 0, FBitmap);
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
