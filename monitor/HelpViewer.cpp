/*
 * Finds the program's HTML help file, reads it and shows it in one reused top-level window.
 * ShowHelpContents drives the rest: it resolves the path, decodes the text, creates the window on
 * first use, places it beside the caller's window while it is hidden, and hands the text to
 * ShowContents. The file name and the window live in function-local statics, so SetHelpFile has to
 * come before the help is opened.
 */
#include "HelpViewer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "messagebox.h"
#include "text.h"

namespace {
QString& helpFile() {
  static QString f;
  return f;
}
// A QPointer turns null by itself when the window is destroyed, so after CloseHelpViewer the next
// ShowHelpContents makes a new one.
QPointer<THelpViewer>& viewer() {
  static QPointer<THelpViewer> v;
  return v;
}
}  // namespace

void SetHelpFile(const QString& file) {
  helpFile() = file;
}
QString HelpFile() {
  return helpFile();
}

QString HelpFilePath() {
  return HelpFileIn(QCoreApplication::applicationDirPath(), helpFile());
}

QString HelpFileIn(const QString& dir, const QString& f) {
  if (QDir::isAbsolutePath(f)) return f;
  const QString beside = dir + QLatin1Char('/') + f;
  // An installed program (bin/tocsin) finds its help in share/tocsin/; the installer puts it beside.
  const QString shared = QDir::cleanPath(dir + QStringLiteral("/../share/tocsin/") + f);
  // With dir /usr/bin and the name a.hlp this tries /usr/bin/a.hlp, then /usr/share/tocsin/a.hlp.
  // If neither exists the first is returned, and so appears in the error message.
  return QFileInfo(beside).exists() || !QFileInfo(shared).exists() ? beside : shared;
}

THelpViewer* HelpViewer() {
  return viewer().data();
}

void CloseHelpViewer() {
  delete viewer().data();
}

bool ShowHelpContents(QWidget* parent) {
  const QString path = HelpFilePath();
  QFile f(path);
  if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) {
    msgbox::Show(parent, QStringLiteral("The help file %1 cannot be opened.").arg(path),
                 QStringLiteral("Tocsin"), msgbox::Icon::Warning);
    return false;
  }
  const QString html = text::DecodeUtf8OrCp1252(f.readAll());
  if (!viewer()) viewer() = new THelpViewer;
  // A window already on screen stays where the user put it.
  if (!viewer()->isVisible() && parent) PlaceBeside(viewer(), parent->window());
  viewer()->ShowContents(html, path);
  return true;
}

void PlaceBeside(QWidget* window, const QWidget* anchor) {
  const QScreen* screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect room = screen->availableGeometry();
  const QRect a = anchor->frameGeometry();
  // The frame round the window; before it is first shown, the anchor's frame stands in for it.
  const QWidget* framed = window->isVisible() ? window : anchor;
  const QSize frame = framed->frameGeometry().size() - framed->size();
  constexpr int gap = 8;
  // On a 1920-wide area starting at 0, an anchor from 1700 to 1899 leaves 12 on the right and 1692
  // on the left, so the left side is used; a 560-wide window without a frame then gets x = 1700 -
  // 8 - 560 = 1132.
  const int right = room.right() - a.right() - gap;  // room beside the anchor, frame included
  const int left = a.left() - room.left() - gap;
  const bool onRight = right >= left;
  const int beside = onRight ? right : left;
  int width = window->width();
  // Narrower, rather than over the anchor, when the side has reasonable room.
  if (beside - frame.width() < width && beside - frame.width() >= kHelpMinimumWidth)
    width = beside - frame.width();
  const int height = qMin(window->height(), room.height() - frame.height());
  window->resize(width, height);
  // right() is the last column inside a QRect, hence the + 1 to step past it.
  int x = onRight ? a.right() + 1 + gap : a.left() - gap - (width + frame.width());
  x = qBound(room.left(), x, room.right() + 1 - (width + frame.width()));
  const int y = qBound(room.top(), a.top(), room.bottom() + 1 - (height + frame.height()));
  window->move(x, y);
}

THelpViewer::THelpViewer() : QWidget(nullptr, Qt::Window) {
  setWindowTitle(QStringLiteral("Tocsin Help"));
  Browser = new QTextBrowser(this);
  Browser->setOpenExternalLinks(false);
  CloseButton = new QPushButton(QStringLiteral("&Close"), this);
  connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(CloseButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Browser);
  layout->addLayout(buttons);
  resize(560, 600);
}

void THelpViewer::ShowContents(const QString& html, const QString& path) {
  // Relative links and images in the page are resolved against this.
  Browser->document()->setBaseUrl(QUrl::fromLocalFile(path));
  Browser->setHtml(html);
  Browser->moveCursor(QTextCursor::Start);
  Browser->ensureCursorVisible();
  Browser->setFocus();  // the keys scroll the text
  show();
  raise();
  activateWindow();
}
