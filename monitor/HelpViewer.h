#pragma once
// The help: Tocsin.hlp is an HTML document beside the program, shown in a window of its own that stays
// usable while the setup dialog is open.
#include <QString>
#include <QWidget>

class QTextBrowser;
class QPushButton;

// The application's help file: a name looked up beside the program, then in ../share/tocsin/ relative to
// it (the path beside the program when neither exists), or an absolute path.
void SetHelpFile(const QString& file);
QString HelpFile();
QString HelpFilePath();
// HelpFilePath() for a program in dir.
QString HelpFileIn(const QString& dir, const QString& file);

// Opens the help file's contents page in the help window and returns at once; a help window that is not
// showing opens beside parent's window. A file that cannot be read
// gives a message box (parent is its owner) and false.
bool ShowHelpContents(QWidget* parent);

// Moves and, where the room asks for it, narrows window so that it lies beside anchor (on the side with
// more room) and wholly on anchor's screen. A side narrower than kHelpMinimumWidth is not used for narrowing:
// the window then overlaps the anchor.
constexpr int kHelpMinimumWidth = 320;
void PlaceBeside(QWidget* window, const QWidget* anchor);

// Closes and destroys the help window, if there is one. Not from inside the help window's own events.
void CloseHelpViewer();

class THelpViewer : public QWidget {
  Q_OBJECT
 public:
  THelpViewer();
  // Shows the document (HTML) at path, scrolled to its top.
  void ShowContents(const QString& html, const QString& path);
  QTextBrowser* Browser;
  QPushButton* CloseButton;
};

// The help window, once it has been opened; nullptr before.
THelpViewer* HelpViewer();
