#pragma once
// What the installer's pages share: the page contract (modal results), the window icon, the page frame and
// fonts, and the page base class.
#include <QDialog>
#include <QIcon>

// Modal results of the pages.
enum TPageResult : int { mrNext = 1, mrCancel = 2, mrBack = 5 };

// The program icon, the window icon of every form, at every size drawn for it.
QIcon SetupIcon();

// The Directory button's folder, normal and disabled, at 1 and 2 times.
QIcon DirButtonIcon();

// Dialog frame of a page (title bar; closeButton: the system menu's close) and the common settings:
// the fixed client size, the icon, "MS Sans Serif" 11 as default font, and the side picture and program
// icon of its SetupImage, IconImage or Image2 label.
void PreparePage(QDialog* page, bool closeButton);

// A page of the sequence. Every activation runs FormActivate (the page stays on top and focuses its default
// control). Esc either cancels the page (modal result 2, as closing it does) or does nothing; a page
// without a close button also ignores close requests, so it ends only by its buttons.
class TSetupPage : public QDialog {
 public:
  enum class Escape { Cancels, Ignored };
  enum class Closing { Cancels, Ignored };
  virtual void FormActivate() = 0;
  void reject() override;

 protected:
  TSetupPage(QWidget* parent, Escape escape, Closing closing);
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  Escape escape_;
  Closing closing_;
};
