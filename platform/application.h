#pragma once
// The application object of both programs: an exception that no event routine handles ends that routine
// and is shown in one place, as the error text with a full stop, a critical icon and the program's title.
#include <QApplication>

class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  // The program's title, the caption of the error box.
  void setTitle(const QString& title) { title_ = title; }
  QString title() const { return title_; }
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  QString title_;
};
