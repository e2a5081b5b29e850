#include "Pages.h"

#include <xcb/xcb.h>

#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "Screen.h"
#include "pictures.h"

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

namespace {

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), nullptr);
  const xcb_atom_t atom = r ? r->atom : XCB_ATOM_NONE;
  std::free(r);
  return atom;
}

// The frame that an X window manager will put around window, asked for before the window is mapped
// (_NET_REQUEST_FRAME_EXTENTS). nullopt without X, or when the window manager does not answer in time.
std::optional<QMargins> requestFrameExtents(QWindow* window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  // Other platforms may offer the interface without an X connection of their own (offscreen does).
  if (!x11 || QGuiApplication::platformName() != QLatin1String("xcb") || !x11->connection())
    return std::nullopt;
  xcb_connection_t* c = x11->connection();
  const auto win = xcb_window_t(window->winId());
  const xcb_atom_t extents = internAtom(c, "_NET_FRAME_EXTENTS");
  xcb_client_message_event_t request{};
  request.response_type = XCB_CLIENT_MESSAGE;
  request.format = 32;
  request.window = win;
  request.type = internAtom(c, "_NET_REQUEST_FRAME_EXTENTS");
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&request));
  xcb_flush(c);
  QElapsedTimer waited;
  waited.start();
  // A window manager answers within milliseconds; one that does not know the request never does.
  while (waited.elapsed() < 300) {
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, win, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    std::optional<QMargins> m;
    if (r && r->format == 32 && xcb_get_property_value_length(r) == 16) {
      const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));  // left, right, top, bottom
      m = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
    }
    std::free(r);
    if (m) return m;
    QThread::msleep(2);
  }
  return std::nullopt;
}

}  // namespace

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
    if (windowHandle()) frame = requestFrameExtents(windowHandle()).value_or(QMargins());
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
