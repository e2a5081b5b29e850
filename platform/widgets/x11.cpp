// The widget layer's X11 requests (xcb): the window properties for all workspaces and the frame request.
#include <xcb/xcb.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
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

std::vector<xcb_atom_t> atomList(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property) {
  std::vector<xcb_atom_t> atoms;
  xcb_get_property_reply_t* r =
      xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_ATOM_ATOM, 0, 4096), nullptr);
  if (r && r->format == 32 && r->type == XCB_ATOM_ATOM) {
    const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
    atoms.assign(data, data + xcb_get_property_value_length(r) / 4);
  }
  free(r);
  return atoms;
}

struct Atoms {
  xcb_atom_t desktop, state, sticky, supported;
};

Atoms atoms(xcb_connection_t* c) {
  return {atom(c, "_NET_WM_DESKTOP"), atom(c, "_NET_WM_STATE"), atom(c, "_NET_WM_STATE_STICKY"),
          atom(c, "_NET_SUPPORTED")};
}

bool stickySupported(xcb_connection_t* c, xcb_window_t root, const Atoms& a) {
  const std::vector<xcb_atom_t> supported = atomList(c, root, a.supported);
  return std::find(supported.begin(), supported.end(), a.sticky) != supported.end();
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

// Sends the messages once, at the window's first exposure (it is mapped by then).
class AfterMap : public QObject {
 public:
  AfterMap(QWidget* widget, QWindow* window) : QObject(window), widget_(widget) {}

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Expose && static_cast<QWindow*>(o)->isExposed()) {
      o->removeEventFilter(this);
      SendOnAllWorkspaces(widget_);
      deleteLater();
    }
    return false;
  }

 private:
  QWidget* widget_;
};

}  // namespace

void ShowOnAllWorkspaces(QWidget* window) {
  xcb_connection_t* c = connection();
  if (!c) return;
  window = window->window();
  const auto w = xcb_window_t(window->winId());  // the native window, not yet mapped
  const xcb_window_t root = rootOf(c, w);
  if (root == XCB_WINDOW_NONE) return;
  const Atoms a = atoms(c);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, a.desktop, XCB_ATOM_CARDINAL, 32, 1, &kAllDesktops);
  if (stickySupported(c, root, a)) {
    // Qt merges its own states into what the property holds when it maps the window.
    std::vector<xcb_atom_t> states = atomList(c, w, a.state);
    if (std::find(states.begin(), states.end(), a.sticky) == states.end()) states.push_back(a.sticky);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, a.state, XCB_ATOM_ATOM, 32, quint32(states.size()),
                        states.data());
  }
  xcb_flush(c);
  if (QWindow* handle = window->windowHandle()) handle->installEventFilter(new AfterMap(window, handle));
}

void SendOnAllWorkspaces(QWidget* window) {
  xcb_connection_t* c = connection();
  if (!c) return;
  window = window->window();
  if (!window->isVisible() || !window->windowHandle() || !window->windowHandle()->isExposed()) return;
  const auto w = xcb_window_t(window->winId());
  const xcb_window_t root = rootOf(c, w);
  if (root == XCB_WINDOW_NONE) return;
  const Atoms a = atoms(c);
  sendToRoot(c, root, w, a.desktop, kAllDesktops, kSourceApplication, 0, 0);
  if (stickySupported(c, root, a))
    sendToRoot(c, root, w, a.state, kStateAdd, a.sticky, 0, kSourceApplication);
  xcb_flush(c);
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
