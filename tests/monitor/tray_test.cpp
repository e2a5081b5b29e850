// The tray icon as a StatusNotifierItem: a watcher of the test's own, started after the monitor on a private
// bus, receives its registration, and again after it restarts; the item's menu, icon and tooltip over the
// bus.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QMenu>
#include <QProcess>

#include "Autostart.h"
#include "forms_support.h"

namespace {

using formstest::Forms;

// A private session bus of the project's own configuration (tests/support/session-bus): nothing is
// activatable on it.
class PrivateBus {
 public:
  // Starts a shell under the session bus script that prints the bus address as its first line and
  // then blocks in cat until its input is closed, so the process lasts as long as this object. If
  // dbus-daemon is missing or nothing is printed within ten seconds, address_ stays empty and the
  // environment is untouched; the tests check for that before they go on.
  PrivateBus() {
    if (support::FindProgram("dbus-daemon").isEmpty()) return;
    process_.start(support::SessionBusScript(),
                   {"sh", "-c", "echo \"$DBUS_SESSION_BUS_ADDRESS\"; exec cat >/dev/null"});
    if (!process_.waitForReadyRead(10000)) return;
    address_ = QString::fromUtf8(process_.readLine()).trimmed();
    saved_ = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
  }
  // A non-empty address_ is the sign that the variable was replaced. qgetenv returns a null array
  // for an unset variable and an empty one for a variable set to nothing, so each is put back as
  // it was.
  ~PrivateBus() {
    if (!address_.isEmpty())
      saved_.isNull() ? qunsetenv("DBUS_SESSION_BUS_ADDRESS") : qputenv("DBUS_SESSION_BUS_ADDRESS", saved_);
    // End of input finishes cat, and with it the process. The kill is for one that hangs, and the
    // last wait collects it before QProcess is destroyed.
    process_.closeWriteChannel();
    if (!process_.waitForFinished(5000)) process_.kill();
    process_.waitForFinished(5000);
  }
  QString address() const { return address_; }

 private:
  QProcess process_;
  QString address_;
  QByteArray saved_;
};

// org.kde.StatusNotifierWatcher on a connection of its own; records each registration.
class Watcher : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
  Q_PROPERTY(QStringList RegisteredStatusNotifierItems MEMBER registered)
  Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
  Q_PROPERTY(int ProtocolVersion READ protocolVersion)

 public:
  // Qt hands back the existing connection when a name is already in use, so each watcher needs a
  // name of its own to be a separate client.
  Watcher(const QString& address, const QString& name)
      : name_(name), bus_(QDBusConnection::connectToBus(address, name)) {}
  // The connection closes once bus_, which still refers to it, is destroyed after this body. The
  // bus then releases the service name, which is what the monitor sees when a panel ends.
  ~Watcher() override { QDBusConnection::disconnectFromBus(name_); }
  // The object is exported before the service name is taken, so a client that reacts to the name
  // finds the object already there.
  bool start() {
    return bus_.isConnected() &&
           bus_.registerObject("/StatusNotifierWatcher", this,
                               QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) &&
           bus_.registerService("org.kde.StatusNotifierWatcher");
  }
  bool hostRegistered() const { return true; }
  int protocolVersion() const { return 0; }
  QDBusConnection& bus() { return bus_; }

  // A call to the item's service, waited for while events run (the item answers from this thread).
  QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                    const QVariantList& args = {}) {
    QDBusMessage m = QDBusMessage::createMethodCall(registered.value(0), path, interface, method);
    m.setArguments(args);
    // The wait outlasts the call's own limit of 5000 ms, so an item that does not answer yields an
    // error message instead of an unfinished call.
    QDBusPendingCall pending = bus_.asyncCall(m, 5000);
    (void)QTest::qWaitFor([&] { return pending.isFinished(); }, 6000);
    return pending.reply();
  }
  QVariant property(const QString& path, const QString& interface, const QString& name) {
    // Get returns its value wrapped in a variant, which is unwrapped here. An error gives an
    // invalid QVariant, which converts to an empty string and fails the comparison in the test.
    const QDBusMessage r = call(path, "org.freedesktop.DBus.Properties", "Get", {interface, name});
    return r.type() == QDBusMessage::ReplyMessage ? r.arguments().value(0).value<QDBusVariant>().variant()
                                                  : QVariant();
  }

  // Repeated registrations are appended too, so the size counts them. The first entry is the
  // destination of call().
  QStringList registered;

 public slots:
  // Exported under this very name and signature, so renaming the slot would change the D-Bus
  // method.
  void RegisterStatusNotifierItem(const QString& service) { registered << service; }

 private:
  QString name_;
  QDBusConnection bus_;
};

// A node of the menu tree, decoded from a GetLayout reply.
struct Item {
  int id = 0;
  QVariantMap properties;
  QList<Item> children;
};

// A QDBusArgument is read forwards only, so the reads must follow the order on the wire: id,
// properties, children. Each child is a variant holding the same structure, hence the recursion,
// which ends at an item with an empty array.
Item readLayout(const QDBusArgument& a) {
  Item item;
  a.beginStructure();
  a >> item.id >> item.properties;
  a.beginArray();
  while (!a.atEnd()) {
    QDBusVariant v;
    a >> v;
    item.children << readLayout(v.variant().value<QDBusArgument>());
  }
  a.endArray();
  a.endStructure();
  return item;
}

class Tray : public Forms {
 protected:
  void SetUp() override {
    Forms::SetUp();
    // The address is from a range reserved for documentation, so it belongs to no real host.
    writeIni("[Tocsin]\nServer Address=192.0.2.1\nServer Name=Files\n");
  }
};

TEST_F(Tray, AWatcherThatStartsLaterAndRestartsGetsTheItemEachTime) {
  // Made before the monitor, which must find the replaced bus address, and destroyed after the
  // watcher, which is connected to it.
  PrivateBus bus;
  TOCSIN_REQUIRE(!bus.address().isEmpty(), "dbus-daemon");
  create();
  ping->ShowInTray();
  ASSERT_NE(ping->TrayItem, nullptr);
  QTest::qWait(200);  // the item's first registration finds no watcher

  auto watcher = std::make_unique<Watcher>(bus.address(), "watcher1");
  ASSERT_TRUE(watcher->start());
  TOCSIN_ASSERT_WAIT_UNTIL(watcher->registered.size() == 1);
  EXPECT_TRUE(watcher->registered[0].startsWith("org.kde.StatusNotifierItem-"))
      << watcher->registered[0].toStdString();
  const QString service = watcher->registered[0];

  // The first watcher must be gone before the second starts, because the service name can have one
  // owner and start() fails while it is taken.
  watcher.reset();  // the panel ends, and starts again
  watcher = std::make_unique<Watcher>(bus.address(), "watcher2");
  ASSERT_TRUE(watcher->start());
  TOCSIN_ASSERT_WAIT_UNTIL(watcher->registered.size() == 1);
  EXPECT_EQ(watcher->registered[0], service);
  // The wait above ends at the first registration; running events a little longer lets a surplus
  // one show itself.
  QTest::qWait(100);
  EXPECT_EQ(watcher->registered.size(), 1);

  // The item as a host reads it.
  const QString sni = "org.kde.StatusNotifierItem";
  EXPECT_EQ(watcher->property("/StatusNotifierItem", sni, "Title").toString(), "Tocsin");
  EXPECT_EQ(watcher->property("/StatusNotifierItem", sni, "Status").toString(), "Active");
  EXPECT_EQ(watcher->property("/StatusNotifierItem", sni, "Menu").value<QDBusObjectPath>().path(),
            "/MenuBar");
}

TEST_F(Tray, TheItemShowsTheFaceTheHintAndTheMenu) {
  PrivateBus bus;
  TOCSIN_REQUIRE(!bus.address().isEmpty(), "dbus-daemon");
  Watcher watcher(bus.address(), "watcher");
  ASSERT_TRUE(watcher.start());
  create();
  ping->ShowInTray();
  TOCSIN_ASSERT_WAIT_UNTIL(watcher.registered.size() == 1);
  const QString sni = "org.kde.StatusNotifierItem";

  // The face: 26x26 ARGB32 in network byte order, yellow inside the outline.
  const auto pixmaps = [&] {
    const QDBusArgument a = watcher.property("/StatusNotifierItem", sni, "IconPixmap").value<QDBusArgument>();
    QList<std::tuple<int, int, QByteArray>> list;
    a.beginArray();
    while (!a.atEnd()) {
      int w = 0, h = 0;
      QByteArray bytes;
      a.beginStructure();
      a >> w >> h >> bytes;
      a.endStructure();
      list << std::make_tuple(w, h, bytes);
    }
    a.endArray();
    return list;
  };
  auto icons = pixmaps();
  ASSERT_EQ(icons.size(), 1);
  const auto [w, h, happy] = icons[0];
  const QByteArray bytes = happy;
  EXPECT_EQ(w, 26);
  EXPECT_EQ(h, 26);
  ASSERT_EQ(bytes.size(), 26 * 26 * 4);
  // The pixel in row 12, column 12 starts at byte (12 * 26 + 12) * 4 = 1296. Its bytes are alpha,
  // red, green, blue: opaque yellow. The length is given because the last byte is zero.
  EXPECT_EQ(bytes.mid((12 * 26 + 12) * 4, 4), QByteArray("\xff\xff\xff\x00", 4));

  // A check changes the face and the hint.
  probeResult = 1;
  ping->PingServer();
  // Stopped so that it cannot fire between the reads that follow.
  ping->Timer1.stop();
  TOCSIN_WAIT_UNTIL(std::get<2>(pixmaps().value(0)) != bytes);
  const QDBusArgument tip = watcher.property("/StatusNotifierItem", sni, "ToolTip").value<QDBusArgument>();
  QString iconName, title, text;
  // The tooltip is an icon name, an array of pixmaps, a title and a text. The first two are not
  // checked but must be read past to reach the title.
  tip.beginStructure();
  tip >> iconName;
  tip.beginArray();
  while (!tip.atEnd()) {
    int x, y;
    QByteArray b;
    tip.beginStructure();
    tip >> x >> y >> b;
    tip.endStructure();
  }
  tip.endArray();
  tip >> title >> text;
  tip.endStructure();
  EXPECT_EQ(title, ping->toolTip());
  EXPECT_TRUE(title.startsWith("Right mouse button for menu.\n")) << title.toStdString();

  // The menu: the status window's items, in dbusmenu's form.
  const QString menu = "com.canonical.dbusmenu";
  auto layout = [&] {
    // Parent 0 is the root, depth -1 asks for the whole tree, and the empty list asks for all
    // properties. The reply holds a revision and then the layout, hence the index 1.
    const QDBusMessage r = watcher.call("/MenuBar", menu, "GetLayout", {0, -1, QStringList()});
    EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
    return r.arguments().size() == 2 ? readLayout(r.arguments()[1].value<QDBusArgument>()) : Item();
  };
  Item root = layout();
  EXPECT_EQ(root.id, 0);
  const struct {
    const char* label;  // nullptr: a separator
    bool toggle;
  } want[] = {{"_Setup", false},         {"New _Monitor", false}, {"_Notify on Change", true},
              {"Start at _Login", true}, {nullptr, false},        {"_Exit", false}};
  // Stops the test on a different count, so want[i] stays in range in the loop.
  ASSERT_EQ(root.children.size(), int(std::size(want)));
  int login = 0;
  for (int i = 0; i < root.children.size(); ++i) {
    const QVariantMap& p = root.children[i].properties;
    if (!want[i].label) {
      EXPECT_EQ(p.value("type").toString(), "separator");
      continue;
    }
    EXPECT_EQ(p.value("label").toString(), want[i].label);
    // A missing property reads as an empty string, which is what a plain item is expected to give.
    EXPECT_EQ(p.value("toggle-type").toString(), want[i].toggle ? "checkmark" : "");
    if (QString(want[i].label) == "Start at _Login") {
      login = root.children[i].id;
      EXPECT_EQ(p.value("toggle-state").toInt(), 0);
    }
  }
  // An unknown item is an error, not an empty menu.
  EXPECT_EQ(watcher.call("/MenuBar", menu, "GetLayout", {99, -1, QStringList()}).type(),
            QDBusMessage::ErrorMessage);

  // Clicking an item runs it: Start at Login writes the entry, and the layout follows.
  EXPECT_EQ(watcher.call("/MenuBar", menu, "AboutToShow", {0}).type(), QDBusMessage::ReplyMessage);
  // The arguments are the item's id, the event, its data and a timestamp. The data must go out as
  // a variant and the time as unsigned, or the call would not match the method's signature.
  EXPECT_EQ(watcher
                .call("/MenuBar", menu, "Event",
                      {login, QString("clicked"), QVariant::fromValue(QDBusVariant(QString())), 0u})
                .type(),
            QDBusMessage::ReplyMessage);
  // The reply acknowledges the event; the entry itself is waited for.
  TOCSIN_WAIT_UNTIL(AutostartEnabled());
  root = layout();
  // Items are numbered from 1 in menu order, the separator included: Start at Login is the fourth,
  // so id 4 is found at index 3.
  ASSERT_GE(root.children.size(), login);
  EXPECT_EQ(root.children[login - 1].properties.value("toggle-state").toInt(), 1);
}

}  // namespace

#include "tray_test.moc"
