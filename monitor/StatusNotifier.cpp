/*
 * Shows the program as a tray item over D-Bus, with its menu, for hosts that speak the
 * StatusNotifierItem and dbusmenu interfaces. TStatusNotifierItem holds the picture, the tool tip
 * and the menu; ItemAdaptor and MenuAdaptor translate them for the bus when a host asks. Changes
 * go the other way as signals: SetIcon() and SetToolTip() reach the host through ItemAdaptor, a
 * changed action through MenuAdaptor's next layout revision. Clicks come back as Event(), which
 * triggers the action later from the event loop. The types must be registered before the objects
 * are exported, and the objects before the service name.
 */
#include "StatusNotifier.h"

#include <QAction>
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QImage>
#include <QMenu>
#include <QtEndian>

#include "Program.h"

namespace sni {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kMenuPath = QStringLiteral("/MenuBar");

// a(iiay): width, height, ARGB32 pixels in network byte order.
struct Pixmap {
  int width = 0;
  int height = 0;
  QByteArray bytes;
};
using PixmapList = QList<Pixmap>;

// (sa(iiay)ss): icon name, icon pixmaps, title, text.
struct ToolTip {
  QString iconName;
  PixmapList pixmaps;
  QString title;
  QString text;
};

// dbusmenu's (ia{sv}), (ias), (ia{sv}av) and (isvu).
struct MenuItem {
  int id = 0;
  QVariantMap properties;
};
using MenuItemList = QList<MenuItem>;
struct MenuItemKeys {
  int id = 0;
  QStringList properties;
};
using MenuItemKeysList = QList<MenuItemKeys>;
// A D-Bus signature cannot refer to itself, so the children travel as variants, each wrapping
// another layout.
struct MenuLayout {
  int id = 0;
  QVariantMap properties;
  QList<MenuLayout> children;
};
struct MenuEvent {
  int id = 0;
  QString eventId;
  QDBusVariant data;
  uint timestamp = 0;
};
using MenuEventList = QList<MenuEvent>;

}  // namespace sni

// The macro has to stand outside the namespace and ahead of the registration in RegisterTypes().
// The lists need no line of their own, as Qt derives QList of a declared type.
Q_DECLARE_METATYPE(sni::Pixmap)
Q_DECLARE_METATYPE(sni::ToolTip)
Q_DECLARE_METATYPE(sni::MenuItem)
Q_DECLARE_METATYPE(sni::MenuItemKeys)
Q_DECLARE_METATYPE(sni::MenuLayout)
Q_DECLARE_METATYPE(sni::MenuEvent)

namespace sni {

// Each pair of operators must stream the same fields in the same order. Qt also runs the writing
// one on an empty value to work out the type's signature.
QDBusArgument& operator<<(QDBusArgument& a, const Pixmap& p) {
  a.beginStructure();
  a << p.width << p.height << p.bytes;
  a.endStructure();
  return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, Pixmap& p) {
  a.beginStructure();
  a >> p.width >> p.height >> p.bytes;
  a.endStructure();
  return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const ToolTip& t) {
  a.beginStructure();
  a << t.iconName << t.pixmaps << t.title << t.text;
  a.endStructure();
  return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, ToolTip& t) {
  a.beginStructure();
  a >> t.iconName >> t.pixmaps >> t.title >> t.text;
  a.endStructure();
  return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const MenuItem& i) {
  a.beginStructure();
  a << i.id << i.properties;
  a.endStructure();
  return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, MenuItem& i) {
  a.beginStructure();
  a >> i.id >> i.properties;
  a.endStructure();
  return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const MenuItemKeys& k) {
  a.beginStructure();
  a << k.id << k.properties;
  a.endStructure();
  return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, MenuItemKeys& k) {
  a.beginStructure();
  a >> k.id >> k.properties;
  a.endStructure();
  return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const MenuLayout& l) {
  a.beginStructure();
  a << l.id << l.properties;
  // The element type is named even when there are no children, since an empty array still needs
  // its signature "av".
  a.beginArray(qMetaTypeId<QDBusVariant>());
  for (const MenuLayout& child : l.children) a << QDBusVariant(QVariant::fromValue(child));
  a.endArray();
  a.endStructure();
  return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, MenuLayout& l) {
  a.beginStructure();
  a >> l.id >> l.properties;
  a.beginArray();
  l.children.clear();
  while (!a.atEnd()) {
    QDBusVariant v;
    a >> v;
    MenuLayout child;
    // A structure inside a variant arrives still marshalled, as a QDBusArgument, and is unpacked
    // by this same operator one level down.
    v.variant().value<QDBusArgument>() >> child;
    l.children << child;
  }
  a.endArray();
  a.endStructure();
  return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const MenuEvent& e) {
  a.beginStructure();
  a << e.id << e.eventId << e.data << e.timestamp;
  a.endStructure();
  return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, MenuEvent& e) {
  a.beginStructure();
  a >> e.id >> e.eventId >> e.data >> e.timestamp;
  a.endStructure();
  return a;
}

// Runs its body once in the process, however many items are made. An element type is registered
// before the types that contain it, because their signatures are built from its own.
void RegisterTypes() {
  static const bool done = [] {
    qDBusRegisterMetaType<Pixmap>();
    qDBusRegisterMetaType<PixmapList>();
    qDBusRegisterMetaType<ToolTip>();
    qDBusRegisterMetaType<MenuItem>();
    qDBusRegisterMetaType<MenuItemList>();
    qDBusRegisterMetaType<MenuItemKeys>();
    qDBusRegisterMetaType<MenuItemKeysList>();
    qDBusRegisterMetaType<MenuLayout>();
    qDBusRegisterMetaType<MenuEvent>();
    qDBusRegisterMetaType<MenuEventList>();
    return true;
  }();
  Q_UNUSED(done);
}

// A null picture gives an empty list, which tells the host that there is no pixmap. Otherwise the
// list holds one entry at the picture's size in device pixels: 26 by 26 gives 26 * 26 * 4 = 2704
// bytes.
PixmapList Pixmaps(const QPixmap& picture) {
  if (picture.isNull()) return {};
  const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
  Pixmap p{image.width(), image.height(), QByteArray(qsizetype(image.width()) * image.height() * 4, '\0')};
  char* out = p.bytes.data();
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
    // Each pixel goes out as the bytes A, R, G, B on any machine: 0xFFC0C0C0 becomes FF C0 C0 C0.
    for (int x = 0; x < image.width(); ++x, out += 4) qToBigEndian(row[x], out);
  }
  return {p};
}

// A menu text's mnemonic in dbusmenu's form: "_" before the letter, "__" for a literal underscore.
QString Label(QString text) {
  // Doubled first, so that the "_" put in below as a mnemonic mark is not doubled too. "&Save_as"
  // becomes "_Save__as", "A && B" becomes "A & B", and a lone "&" at the end stays.
  text.replace(QLatin1Char('_'), QLatin1String("__"));
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
      ++i;
      out += text[i] == QLatin1Char('&') ? QStringLiteral("&") : QStringLiteral("_") + text[i];
    } else {
      out += text[i];
    }
  }
  return out;
}

// The item's properties, methods and signals as a host sees them. Icon and tool tip are read from
// the item at each request, so nothing here can go stale.
class ItemAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
  Q_PROPERTY(QString Category READ Category)
  Q_PROPERTY(QString Id READ Id)
  Q_PROPERTY(QString Title READ Title)
  Q_PROPERTY(QString Status READ Status)
  Q_PROPERTY(int WindowId READ WindowId)
  Q_PROPERTY(QString IconName READ Empty)
  Q_PROPERTY(sni::PixmapList IconPixmap READ IconPixmap)
  Q_PROPERTY(QString OverlayIconName READ Empty)
  Q_PROPERTY(sni::PixmapList OverlayIconPixmap READ NoPixmaps)
  Q_PROPERTY(QString AttentionIconName READ Empty)
  Q_PROPERTY(sni::PixmapList AttentionIconPixmap READ NoPixmaps)
  Q_PROPERTY(QString AttentionMovieName READ Empty)
  Q_PROPERTY(sni::ToolTip ToolTip READ ToolTip)
  Q_PROPERTY(bool ItemIsMenu READ ItemIsMenu)
  Q_PROPERTY(QDBusObjectPath Menu READ Menu)

 public:
  explicit ItemAdaptor(TStatusNotifierItem* item) : QDBusAbstractAdaptor(item), item_(item) {
    // These signals carry no data; the host reads the property again when it gets one.
    connect(item, &TStatusNotifierItem::IconChanged, this, &ItemAdaptor::NewIcon);
    connect(item, &TStatusNotifierItem::ToolTipChanged, this, &ItemAdaptor::NewToolTip);
  }
  QString Category() const { return QStringLiteral("ApplicationStatus"); }
  QString Id() const { return QString::fromLatin1(kTocsinAppId); }
  QString Title() const { return QStringLiteral("Tocsin"); }
  QString Status() const { return QStringLiteral("Active"); }
  int WindowId() const { return 0; }
  QString Empty() const { return {}; }
  PixmapList IconPixmap() const { return Pixmaps(item_->Icon()); }
  PixmapList NoPixmaps() const { return {}; }
  // The type is written with its namespace because inside the class the bare name means this
  // method.
  sni::ToolTip ToolTip() const { return {QString(), {}, item_->ToolTip(), QString()}; }
  // The item has no action of its own: a host shows the menu on any click.
  bool ItemIsMenu() const { return true; }
  QDBusObjectPath Menu() const { return QDBusObjectPath(kMenuPath); }

 public slots:
  void ContextMenu(int x, int y) { item_->PopUp(x, y); }
  void Activate(int x, int y) { item_->PopUp(x, y); }
  // The interface names these two calls, so they are answered, but they do nothing.
  void SecondaryActivate(int, int) {}
  void Scroll(int, const QString&) {}

 signals:
  void NewTitle();
  void NewIcon();
  void NewAttentionIcon();
  void NewOverlayIcon();
  void NewToolTip();
  void NewStatus(const QString& status);

 private:
  TStatusNotifierItem* item_;
};

// The object at kMenuPath; errors go back through its bus context (Qt gives it to the object that an
// adaptor belongs to).
class MenuObject : public QObject, public QDBusContext {
  Q_OBJECT
 public:
  // Being a child of the item, it is deleted with it, so the pointer stays valid for as long as
  // this object lives.
  explicit MenuObject(TStatusNotifierItem* item) : QObject(item), item(item) {}
  TStatusNotifierItem* item;
};

class MenuAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
  Q_PROPERTY(uint Version READ Version)
  Q_PROPERTY(QString TextDirection READ TextDirection)
  Q_PROPERTY(QString Status READ Status)
  Q_PROPERTY(QStringList IconThemePath READ IconThemePath)

 public:
  // Only the actions in the menu at this moment are connected, so the menu has to be filled before
  // the item is built.
  explicit MenuAdaptor(MenuObject* object) : QDBusAbstractAdaptor(object), object_(object) {
    // A host keeps the layout it fetched: any change of an item (enabled, checked) is announced.
    for (QAction* a : menu()->actions()) connect(a, &QAction::changed, this, &MenuAdaptor::Changed);
  }
  uint Version() const { return 3; }
  QString TextDirection() const { return QStringLiteral("ltr"); }
  QString Status() const { return QStringLiteral("normal"); }
  QStringList IconThemePath() const { return {}; }

 public slots:
  // Qt sends the return value first and then each non-const reference, so the reply is the
  // revision followed by the layout.
  uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                 sni::MenuLayout& layout) {
    if (parentId != 0 && !action(parentId)) {
      // The error reply replaces the normal one; the value returned after it is not sent.
      unknown(parentId);
      return revision_;
    }
    layout = {parentId, properties(parentId, propertyNames), {}};
    // The menu is one level deep: a depth of 1 and one of -1 give the same list, and only 0 leaves
    // the children out. Asked for an item, it returns that item without children.
    if (parentId == 0 && recursionDepth != 0) {
      for (int id = 1; id <= menu()->actions().size(); ++id)
        layout.children << MenuLayout{id, properties(id, propertyNames), {}};
    }
    return revision_;
  }
  // Ids that name no item are left out of the answer and raise no error.
  sni::MenuItemList GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames) {
    MenuItemList items;
    for (int id : ids)
      if (id == 0 || action(id)) items << MenuItem{id, properties(id, propertyNames)};
    return items;
  }
  QDBusVariant GetProperty(int id, const QString& name) {
    if (id != 0 && !action(id)) {
      unknown(id);
      return QDBusVariant(QVariant(0));
    }
    const QVariant v = properties(id, {name}).value(name);
    // An invalid QVariant cannot be sent over D-Bus, so a property that the item lacks is answered
    // with an empty string.
    return QDBusVariant(v.isValid() ? v : QVariant(QString()));
  }
  // Id 0 is accepted without effect, as are events other than "clicked". The state is checked
  // again here because a host may click from an older layout, where the item was still enabled.
  void Event(int id, const QString& eventId, const QDBusVariant&, uint) {
    QAction* a = action(id);
    if (id != 0 && !a) return unknown(id);
    if (a && eventId == QLatin1String("clicked") && a->isEnabled() && !a->isSeparator())
      // After the reply: Setup opens a modal dialog.
      QMetaObject::invokeMethod(a, &QAction::trigger, Qt::QueuedConnection);
  }
  QList<int> EventGroup(const sni::MenuEventList& events) {
    QList<int> errors;
    for (const MenuEvent& e : events) {
      // Unknown ids are sorted out before Event() sees them: its error reply would take the place
      // of the answer for the whole group.
      if (e.id != 0 && !action(e.id)) {
        errors << e.id;
        continue;
      }
      Event(e.id, e.eventId, e.data, e.timestamp);
    }
    return errors;
  }
  // Lets the program bring its actions up to date, then reports whether any property changed, so
  // that the host knows to fetch the layout again. Only the root can be opened, hence false for
  // any other id.
  bool AboutToShow(int id) {
    if (id != 0) return false;
    const QList<QVariantMap> before = snapshot();
    object_->item->RunBeforeShow();
    return snapshot() != before;
  }
  // The reply holds two lists: the ids whose content changed and the ids that name no item.
  QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
    QList<int> updates;
    for (int id : ids) {
      if (id != 0 && !action(id))
        idErrors << id;
      else if (AboutToShow(id))
        updates << id;
    }
    return updates;
  }

 signals:
  void ItemsPropertiesUpdated(const sni::MenuItemList& updatedProps,
                              const sni::MenuItemKeysList& removedProps);
  void LayoutUpdated(uint revision, int parent);
  void ItemActivationRequested(int id, uint timestamp);

 private:
  QMenu* menu() const { return object_->item->Menu(); }
  // Item ids: 0 the menu itself, 1.. its actions in order.
  QAction* action(int id) const {
    const QList<QAction*> actions = menu()->actions();
    return id >= 1 && id <= actions.size() ? actions[id - 1] : nullptr;
  }
  // An id without an action gets the root's properties, so callers rule out unknown ids first. An
  // empty list of wanted names means all of them; names that the item lacks are dropped.
  QVariantMap properties(int id, const QStringList& wanted) const {
    QVariantMap p;
    if (const QAction* a = action(id)) {
      if (a->isSeparator()) {
        p.insert(QStringLiteral("type"), QStringLiteral("separator"));
      } else {
        p.insert(QStringLiteral("label"), Label(a->text()));
        p.insert(QStringLiteral("enabled"), a->isEnabled());
        if (a->isCheckable()) {
          p.insert(QStringLiteral("toggle-type"), QStringLiteral("checkmark"));
          p.insert(QStringLiteral("toggle-state"), a->isChecked() ? 1 : 0);
        }
      }
      p.insert(QStringLiteral("visible"), a->isVisible());
    } else {
      p.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    }
    if (wanted.isEmpty()) return p;
    QVariantMap only;
    for (const QString& k : wanted)
      if (p.contains(k)) only.insert(k, p.value(k));
    return only;
  }
  // The entry at index n belongs to id n, the root included, so two snapshots compare item by
  // item.
  QList<QVariantMap> snapshot() const {
    QList<QVariantMap> s;
    for (int id = 0; id <= menu()->actions().size(); ++id) s << properties(id, {});
    return s;
  }
  void unknown(int id) {
    object_->sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("No menu item with id %1").arg(id));
  }
  // Several changes in one turn of the loop are one new revision.
  void Changed() {
    if (pending_) return;
    pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          // Cleared before the signal, so that a change made while it is delivered queues a
          // revision of its own.
          pending_ = false;
          emit LayoutUpdated(++revision_, 0);
        },
        Qt::QueuedConnection);
  }

  MenuObject* object_;
  uint revision_ = 1;
  bool pending_ = false;
};

}  // namespace sni

// Exports the item and its menu under a service name of their own and announces them to the
// watcher. When an export step fails, the item stays unannounced and only keeps its values.
TStatusNotifierItem::TStatusNotifierItem(const QDBusConnection& bus, QMenu* menu,
                                         std::function<void()> beforeShow, QObject* parent)
    : QObject(parent), bus_(bus), menu_(menu), beforeShow_(std::move(beforeShow)) {
  sni::RegisterTypes();
  static int count = 0;
  // The process id and a running number keep the name unique: the first item of process 4242 is
  // "org.kde.StatusNotifierItem-4242-1".
  service_ =
      QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(QCoreApplication::applicationPid()).arg(++count);
  // Adaptors attach themselves to their parent, which owns them, so no pointer is kept. They have
  // to exist before registerObject() exports them.
  new sni::ItemAdaptor(this);
  auto* menuObject = new sni::MenuObject(this);
  new sni::MenuAdaptor(menuObject);
  // The name comes last: whoever sees it on the bus finds both objects already there.
  exported_ = bus_.registerObject(sni::kItemPath, this, QDBusConnection::ExportAdaptors) &&
              bus_.registerObject(sni::kMenuPath, menuObject, QDBusConnection::ExportAdaptors) &&
              bus_.registerService(service_);
  if (!exported_) return;
  // A watcher that starts later, or starts again with its desktop panel, knows nothing of this
  // item, so each registration of its name repeats the call. The direct call below serves the one
  // already running.
  auto* watcher =
      new QDBusServiceWatcher(sni::kWatcher, bus_, QDBusServiceWatcher::WatchForRegistration, this);
  connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &TStatusNotifierItem::Register);
  Register();
}

// Undone in reverse order: the name goes first, so it is never on offer without its objects.
TStatusNotifierItem::~TStatusNotifierItem() {
  if (!exported_) return;
  bus_.unregisterService(service_);
  bus_.unregisterObject(sni::kMenuPath);
  bus_.unregisterObject(sni::kItemPath);
}

// Without a watcher the call fails and nothing is shown until one appears; it is never waited for.
void TStatusNotifierItem::Register() {
  QDBusMessage m =
      QDBusMessage::createMethodCall(sni::kWatcher, QStringLiteral("/StatusNotifierWatcher"), sni::kWatcher,
                                     QStringLiteral("RegisterStatusNotifierItem"));
  m.setArguments({service_});
  bus_.send(m);
}

void TStatusNotifierItem::SetIcon(const QPixmap& picture) {
  // Copies of one pixmap share their key, so setting the same picture again sends nothing. The
  // same image loaded afresh has another key and is announced.
  if (picture.cacheKey() == icon_.cacheKey()) return;
  icon_ = picture;
  emit IconChanged();
}

void TStatusNotifierItem::SetToolTip(const QString& text) {
  if (text == toolTip_) return;
  toolTip_ = text;
  emit ToolTipChanged();
}

// Queued, so that the host's call is answered before the menu opens.
void TStatusNotifierItem::PopUp(int x, int y) {
  QMetaObject::invokeMethod(
      menu_, [this, x, y] { menu_->popup(QPoint(x, y)); }, Qt::QueuedConnection);
}

#include "StatusNotifier.moc"
