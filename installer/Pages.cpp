#include "Pages.h"

#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QWindow>
#include <optional>

#include "Screen.h"
#include "pictures.h"
#include "window.h"

// The XPM files define the arrays; each is named after its file.
#include "DirButton.xpm"
#include "DirButton@2x.xpm"
#include "SetupImage.xpm"
#include "SetupImage@2x.xpm"
#include "TocsinIcon.xpm"
#include "TocsinIcon@2x.xpm"
#include "TocsinIcon@3x.xpm"
#include "icons/tocsin-16.xpm"
#include "icons/tocsin-22.xpm"
#include "icons/tocsin-24.xpm"
#include "icons/tocsin-48.xpm"

QIcon SetupIcon() {
  return PictureIcon({tocsin_16, tocsin_22, tocsin_24, TocsinIcon, tocsin_48, TocsinIcon_2x, TocsinIcon_3x});
}

QIcon DirButtonIcon() {
  QIcon icon;
  // Each drawing holds the normal and the disabled image side by side.
  // At a fractional ratio the folder is scaled here, without filtering: QIcon would smooth it.
  QList<qreal> ratios{1.0, 2.0};
  if (!ratios.contains(qApp->devicePixelRatio())) ratios.append(qApp->devicePixelRatio());
  for (qreal ratio : ratios) {
    const QPixmap both = PictureAt({DirButton, DirButton_2x, nullptr}, ratio);
    const int w = both.width() / 2, h = both.height();
    QPixmap normal = both.copy(0, 0, w, h), disabled = both.copy(w, 0, w, h);
    normal.setDevicePixelRatio(ratio);
    disabled.setDevicePixelRatio(ratio);
    icon.addPixmap(normal, QIcon::Normal);
    icon.addPixmap(disabled, QIcon::Disabled);
  }
  return icon;
}

void PreparePage(QDialog* page, bool closeButton) {
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (closeButton) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  page->setWindowFlags(flags);
  page->setFixedSize(534, 335);
  page->setWindowIcon(SetupIcon());
  page->setFont(NativeFont("MS Sans Serif", 11));
  if (auto* side = page->findChild<QLabel*>("SetupImage"))
    ShowPicture(side, {SetupImage, SetupImage_2x, nullptr, DrawnPicture::Smooth});
  // The program icon is IconImage on the welcome and exit pages, Image2 on the options page.
  for (const char* name : {"IconImage", "Image2"})
    if (auto* icon = page->findChild<QLabel*>(name))
      ShowPicture(icon, {TocsinIcon, TocsinIcon_2x, TocsinIcon_3x});
}

void TSetupPage::setVisible(bool visible) {
  // Placed before it is shown: a position of our own also keeps the dialog from centring itself on its
  // parent with a frame size it can only guess.
  if (visible && !isVisible()) placing_ = !placeCentred();
  if (!visible) placing_ = false;
  QDialog::setVisible(visible);
}

bool TSetupPage::placeCentred() {
  QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
  if (frame.isNull()) {
    // create() rather than winId(), which would also mark the page a native widget: its pictures then lose
    // their accessible names.
    create();
    if (windowHandle()) frame = RequestFrameExtents(windowHandle()).value_or(QMargins());
  }
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const QSize outer = size().grownBy(frame);
  // Placed by its client area: where the frame goes is then the window manager's, which knows its size.
  const QPoint client(screen.x() + (screen.width() - outer.width()) / 2 + frame.left(),
                      screen.y() + (screen.height() - outer.height()) / 2 + frame.top());
  setGeometry(QRect(client, size()));
  return !frame.isNull();
}

TSetupPage::TSetupPage(QWidget* parent, Escape escape, Closing closing)
    : QDialog(parent), escape_(escape), closing_(closing) {}

void TSetupPage::reject() {
  if (closing_ == Closing::Cancels) done(mrCancel);
}

bool TSetupPage::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) FormActivate();
  // Where the frame's size was not known in advance, the page moves once the window manager reports it.
  if (placing_ && e->type() == QEvent::Move && windowHandle() && !windowHandle()->frameMargins().isNull()) {
    placing_ = false;
    placeCentred();
  }
  return QDialog::event(e);
}

void TSetupPage::closeEvent(QCloseEvent* e) {
  if (closing_ == Closing::Ignored)
    e->ignore();
  else
    QDialog::closeEvent(e);
}

void TSetupPage::keyPressEvent(QKeyEvent* e) {
  if (escape_ == Escape::Ignored && e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}
