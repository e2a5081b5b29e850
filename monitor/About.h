#pragma once
// The About box: the program's name, version and a line on what it does.
#include <QDialog>

class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutBox(QWidget* parent = nullptr);
  ~TAboutBox() override;

 public slots:
  void reject() override { done(2); }
};

extern TAboutBox* AboutBox;  // set by its constructor
