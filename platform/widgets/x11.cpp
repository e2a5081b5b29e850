// The widget layer's X11 requests (xcb): the window properties for all workspaces and the frame request.
#include <xcb/xcb.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstring>
#include <vector>

#include "window.h"
#include "workspaces.h"

namespace {

constexpr quint32 kAllDesktops = 0xFFFFFFFF;
constexpr quint32 kStateAdd = 1;
constexpr quint32 kSourceApplication = 1;

// The application's X connection; nullptr on any other platform (offscreen offers the interface without a
// connection of its own).
xcb_connection_t* connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  return x11->connection();
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(std::strlen(name)), name), nullptr);
  const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
  free(r);
  return a;
}

xcb_window_t rootOf(xcb_connection_t* c, xcb_window_t w) {
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
  const xcb_window_t root = g ? g->root : XCB_WINDOW_NONE;
  free(g);
  return root;
}

// What the workspace requests need from the server: four atoms, the root window and whether the window
// manager supports _NET_WM_STATE_STICKY. Asked for as the application starts (PrefetchWorkspaces) and read
// when first needed, by which time the answers are usually in: no request on the way to the first frame
// waits for the server.
class Workspace : public QObject {
 public:
  explicit Workspace(xcb_connection_t* c) : QObject(qGuiApp), c_(c) {
    const char* names[] = {"_NET_WM_DESKTOP", "_NET_WM_STATE", "_NET_WM_STATE_STICKY", "_NET_SUPPORTED"};
    for (int i = 0; i < 4; ++i)
      atomCookies_[i] = xcb_intern_atom(c, 0, quint16(std::strlen(names[i])), names[i]);
    xcb_flush(c);
  }
  xcb_connection_t* connection() const { return c_; }
  xcb_atom_t desktop() { return atom(0); }
  xcb_atom_t state() { return atom(1); }
  xcb_atom_t sticky() { return atom(2); }
  // The window's root: the only screen's, or asked for on a server with several screens.
  xcb_window_t rootOf(xcb_window_t w) {
    if (root_ != XCB_WINDOW_NONE) return root_;
    const xcb_setup_t* setup = xcb_get_setup(c_);
    if (xcb_setup_roots_length(setup) == 1) return root_ = xcb_setup_roots_iterator(setup).data->root;
    return ::rootOf(c_, w);
  }
  // Asks whether the window manager of w's screen supports the sticky state; stickySupported() reads it.
  void askSticky(xcb_window_t w) {
    if (stickyState_ != Sticky::Unknown) return;
    const xcb_window_t root = rootOf(w);
    if (root == XCB_WINDOW_NONE) return;
    supportedCookie_ = xcb_get_property(c_, 0, root, atom(3), XCB_ATOM_ATOM, 0, 4096);
    stickyState_ = Sticky::Asked;
    xcb_flush(c_);
  }
  bool stickySupported(xcb_window_t w) {
    askSticky(w);
    if (stickyState_ == Sticky::Asked) {
      bool yes = false;
      if (xcb_get_property_reply_t* r = xcb_get_property_reply(c_, supportedCookie_, nullptr)) {
        if (r->format == 32 && r->type == XCB_ATOM_ATOM) {
          const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
          const xcb_atom_t* end = data + xcb_get_property_value_length(r) / 4;
          yes = std::find(data, end, sticky()) != end;
        }
        free(r);
      }
      stickyState_ = yes ? Sticky::Yes : Sticky::No;
    }
    return stickyState_ == Sticky::Yes;
  }

 private:
  xcb_atom_t atom(int i) {
    if (!atomRead_[i]) {
      xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c_, atomCookies_[i], nullptr);
      atoms_[i] = r ? r->atom : XCB_ATOM_NONE;
      free(r);
      atomRead_[i] = true;
    }
    return atoms_[i];
  }
  xcb_connection_t* c_;
  xcb_intern_atom_cookie_t atomCookies_[4];
  xcb_atom_t atoms_[4] = {};
  bool atomRead_[4] = {};
  xcb_window_t root_ = XCB_WINDOW_NONE;
  xcb_get_property_cookie_t supportedCookie_{};
  enum class Sticky { Unknown, Asked, Yes, No } stickyState_ = Sticky::Unknown;
};

// The application's one Workspace, which goes with it; nullptr without X.
Workspace* workspace() {
  static QPointer<Workspace> w;
  xcb_connection_t* c = connection();
  if (!c) return nullptr;
  if (!w) w = new Workspace(c);
  return w;
}

void sendToRoot(xcb_connection_t* c, xcb_window_t root, xcb_window_t w, xcb_atom_t type, quint32 d0,
                quint32 d1, quint32 d2, quint32 d3) {
  xcb_client_message_event_t e;
  std::memset(&e, 0, sizeof e);
  e.response_type = XCB_CLIENT_MESSAGE;
  e.format = 32;
  e.window = w;
  e.type = type;
  e.data.data32[0] = d0;
  e.data.data32[1] = d1;
  e.data.data32[2] = d2;
  e.data.data32[3] = d3;
  xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&e));
}

// Adds the sticky state just before the window is first mapped (the widget's Show event comes before the
// map), so that the answer on its support has had all of the start-up to come in; sends the messages once,
// at the window's first exposure (it is mapped by then).
class AroundMap : public QObject {
 public:
  AroundMap(QWidget* widget, QWindow* window) : QObject(window), widget_(widget), window_(window) {
    widget->installEventFilter(this);
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == widget_ && e->type() == QEvent::Show) {
      widget_->removeEventFilter(this);
      Workspace* ws = workspace();
      const auto w = xcb_window_t(window_->winId());
      // Qt merges its own states into what the property holds when it maps the window.
      if (ws && ws->stickySupported(w)) {
        const xcb_atom_t sticky = ws->sticky();
        xcb_change_property(ws->connection(), XCB_PROP_MODE_APPEND, w, ws->state(), XCB_ATOM_ATOM, 32, 1,
                            &sticky);
      }
    } else if (o == window_ && e->type() == QEvent::Expose && window_->isExposed()) {
      window_->removeEventFilter(this);
      SendOnAllWorkspaces(widget_);
      deleteLater();
    }
    return false;
  }

 private:
  QWidget* widget_;
  QWindow* window_;
};

}  // namespace

void PrefetchWorkspaces() {
  workspace();
}

void ShowOnAllWorkspaces(QWidget* window) {
  Workspace* ws = workspace();
  if (!ws) return;
  window = window->window();
  const auto w = xcb_window_t(window->winId());  // the native window, not yet mapped
  xcb_change_property(ws->connection(), XCB_PROP_MODE_REPLACE, w, ws->desktop(), XCB_ATOM_CARDINAL, 32, 1,
                      &kAllDesktops);
  ws->askSticky(w);
  if (QWindow* handle = window->windowHandle()) new AroundMap(window, handle);
}

void SendOnAllWorkspaces(QWidget* window) {
  Workspace* ws = workspace();
  if (!ws) return;
  window = window->window();
  if (!window->isVisible() || !window->windowHandle() || !window->windowHandle()->isExposed()) return;
  const auto w = xcb_window_t(window->winId());
  const xcb_window_t root = ws->rootOf(w);
  if (root == XCB_WINDOW_NONE) return;
  sendToRoot(ws->connection(), root, w, ws->desktop(), kAllDesktops, kSourceApplication, 0, 0);
  if (ws->stickySupported(w))
    sendToRoot(ws->connection(), root, w, ws->state(), kStateAdd, ws->sticky(), 0, kSourceApplication);
  xcb_flush(ws->connection());
}

std::optional<QMargins> RequestFrameExtents(QWindow* window) {
  xcb_connection_t* c = connection();
  if (!c) return std::nullopt;
  const auto w = xcb_window_t(window->winId());
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const xcb_atom_t extents = atom(c, "_NET_FRAME_EXTENTS");
  sendToRoot(c, root, w, atom(c, "_NET_REQUEST_FRAME_EXTENTS"), 0, 0, 0, 0);
  xcb_flush(c);
  QElapsedTimer waited;
  waited.start();
  // A window manager answers within milliseconds; one that does not know the request never does.
  while (waited.elapsed() < 300) {
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    std::optional<QMargins> m;
    if (r && r->format == 32 && xcb_get_property_value_length(r) == 16) {
      const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));  // left, right, top, bottom
      m = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
    }
    free(r);
    if (m) return m;
    QThread::msleep(2);
  }
  return std::nullopt;
}

void ActivateWithStartupId(QWidget* window, const QByteArray& startupId) {
  window = window->window();
  window->show();
  window->raise();
  xcb_connection_t* c = connection();
  if (!c || !window->windowHandle() || !window->windowHandle()->isExposed()) {
    window->activateWindow();
    return;
  }
  const auto w = xcb_window_t(window->winId());
  const xcb_window_t root = rootOf(c, w);
  if (root == XCB_WINDOW_NONE) return;
  // The launch's time is the number after "_TIME" at the id's end; without one, the current time (0).
  quint32 time = 0;
  const qsizetype at = startupId.lastIndexOf("_TIME");
  if (at >= 0) time = startupId.mid(at + 5).toUInt();
  sendToRoot(c, root, w, atom(c, "_NET_ACTIVE_WINDOW"), kSourceApplication, time, 0, 0);
  if (!startupId.isEmpty()) {
    // "remove: ID=<id>" in 20-byte pieces, the first of type _NET_STARTUP_INFO_BEGIN, with a terminating
    // NUL; the id holds no quotes, spaces or backslashes (the caller checked), so it needs no quoting.
    const QByteArray message = "remove: ID=" + startupId + '\0';
    const xcb_atom_t begin = atom(c, "_NET_STARTUP_INFO_BEGIN"), more = atom(c, "_NET_STARTUP_INFO");
    for (qsizetype i = 0; i < message.size(); i += 20) {
      xcb_client_message_event_t e;
      std::memset(&e, 0, sizeof e);
      e.response_type = XCB_CLIENT_MESSAGE;
      e.format = 8;
      e.window = w;
      e.type = i == 0 ? begin : more;
      std::memcpy(e.data.data8, message.constData() + i, size_t(qMin<qsizetype>(20, message.size() - i)));
      xcb_send_event(c, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&e));
    }
  }
  xcb_flush(c);
}
