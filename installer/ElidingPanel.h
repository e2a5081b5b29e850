#pragma once
// A bevelled panel with a centred caption, as the options page's status line. A caption wider than the
// panel is shown shortened in the middle, so both the start and the file name of a long path stay readable.
// To assistive technology it is a status bar named by its whole caption, announced at each change.
#include <QFrame>
#include <QString>

class ElidingPanel : public QFrame {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE setCaption)

 public:
  explicit ElidingPanel(QWidget* parent = nullptr);
  QString Caption() const { return caption_; }
  void setCaption(const QString& caption);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QString caption_;
};
