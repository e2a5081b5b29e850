#pragma once
// The application object of both programs: an exception that no event routine handles ends that routine
// and is shown in one place, as the error text with a full stop, a critical icon and the program's title.
// It also sets what both programs share: the style (no icons on dialog buttons), the font of windows that set
// none, and the accessibility factory.
#include <QApplication>

class QStyle;

// The platform style (base; the default style when null), without the icons that some desktops put on dialog
// buttons (a tick on OK): the programs' buttons carry their texts only. The application object sets it.
QStyle* NewPlainButtonsStyle(QStyle* base = nullptr);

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
