/*
 * Finds the session bus, asks it for a notification service and sends notifications without
 * waiting for replies. Check and Notify both begin with Connect, which opens a named connection on
 * first use and again after a drop, so neither has to be called before the other. The id that a
 * reply brings is kept in lastId_ and goes out with the next notification.
 */
#include "Notifier.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>

#include "Program.h"
#include "installrecord.h"
#include "xdg.h"

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
constexpr int kCheckTimeoutMs = 500;

// The "image-data" hint: (iiibiiay) width, height, row stride, alpha, bits per sample, channels, bytes.
struct NotificationImage {
  QImage image;
};

// The receiver reads the bytes by these numbers, so the constants hold only for RGBA8888, to which
// Notify converts the picture first. A 48 x 48 picture goes out with stride 192 and 9216 bytes.
QDBusArgument& operator<<(QDBusArgument& a, const NotificationImage& n) {
  const QImage& i = n.image;
  a.beginStructure();
  a << i.width() << i.height() << int(i.bytesPerLine()) << true << 8 << 4
    << QByteArray(reinterpret_cast<const char*>(i.constBits()), i.sizeInBytes());
  a.endStructure();
  return a;
}

// qDBusRegisterMetaType needs both operators, so this one must exist for the type to be
// registered.
const QDBusArgument& operator>>(const QDBusArgument& a, NotificationImage&) {
  return a;  // never received
}

}  // namespace

QString SessionBusAddress() {
  const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
  if (!address.isEmpty()) return address;
  if (const std::optional<QString> runtime = xdg::RuntimeDir()) {
    const QString socket = *runtime + QStringLiteral("/bus");
    if (QFileInfo(socket).exists()) return QStringLiteral("unix:path=") + socket;
  }
  return {};
}

Q_DECLARE_METATYPE(NotificationImage)

TNotifier::TNotifier(QObject* parent)
    : QObject(parent), name_(QStringLiteral("tocsin-notify-%1").arg(quintptr(this), 0, 16)) {
  qDBusRegisterMetaType<NotificationImage>();
}

TNotifier::~TNotifier() {
  if (bus_) QDBusConnection::disconnectFromBus(name_);
}

bool TNotifier::Connect() {
  if (bus_ && bus_->isConnected()) return true;
  // Qt keeps connections by name and would hand the dropped one back, so it is removed before
  // connectToBus opens another.
  if (bus_) {
    bus_.reset();
    QDBusConnection::disconnectFromBus(name_);
  }
  const QString address = SessionBusAddress();
  if (address.isEmpty()) return false;
  QDBusConnection c = QDBusConnection::connectToBus(address, name_);
  if (!c.isConnected()) {
    // A failed attempt stays registered under the name too, and the next Connect would get it back
    // instead of trying afresh.
    QDBusConnection::disconnectFromBus(name_);
    return false;
  }
  bus_ = c;
  return true;
}

TNotifier::Service TNotifier::Check() {
  if (!Connect()) return Service::NoBus;
  // An error, a timeout or an empty reply becomes an invalid QVariant, which reads below as false
  // or an empty list, so Check then ends in NoService. Two unanswered questions hold the caller
  // for about a second.
  const auto ask = [this](const QString& method, const QVariantList& args) {
    QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                    QStringLiteral("/org/freedesktop/DBus"),
                                                    QStringLiteral("org.freedesktop.DBus"), method);
    m.setArguments(args);
    const QDBusMessage r = bus_->call(m, QDBus::Block, kCheckTimeoutMs);
    return r.type() == QDBusMessage::ReplyMessage && !r.arguments().isEmpty() ? r.arguments().first()
                                                                              : QVariant();
  };
  if (ask(QStringLiteral("NameHasOwner"), {kService}).toBool()) return Service::Available;
  // A service that is not running yet counts as available, since the bus can start it when it is
  // called.
  if (ask(QStringLiteral("ListActivatableNames"), {}).toStringList().contains(kService))
    return Service::Available;
  return Service::NoService;
}

QString TNotifier::Hint(Service s) {
  switch (s) {
    case Service::Available:
      return {};
    case Service::NoBus:
      return QStringLiteral("No session bus: desktop notifications cannot be sent.");
    case Service::NoService:
      return QStringLiteral("No notification service on the session bus.");
  }
  return {};
}

QString TNotifier::DesktopEntryFor(const QString& program) {
  const QFileInfo file(program);
  const QString id = QString::fromLatin1(kTocsinAppId);
  const QDir bin = file.absoluteDir();
  if (bin.dirName() == QLatin1String("bin") &&
      QFileInfo(
          bin.absoluteFilePath(QStringLiteral("../share/applications/") + id + QStringLiteral(".desktop")))
          .isFile())
    return id;
  if (const auto found = installrecord::FindByProgram(program)) {
    const QStringList items = installrecord::StartingItemsOf(found->second);
    // Drops the last suffix alone: a file b.c.desktop gives b.c, so an id with dots stays whole.
    if (!items.isEmpty()) return QFileInfo(items.first()).completeBaseName();
  }
  return {};
}

void TNotifier::Notify(const QString& summary, const QString& body, bool critical, const QImage& picture) {
  if (!Connect()) return;
  QVariantMap hints;
  // The interface defines urgency as a byte; a plain int would be marshalled as another type.
  hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(critical ? 2 : 1)));
  if (!picture.isNull())
    hints.insert(QStringLiteral("image-data"),
                 QVariant::fromValue(NotificationImage{picture.convertToFormat(QImage::Format_RGBA8888)}));
  // An empty result is kept as well, so the search runs once per notifier.
  if (!desktopEntry_) desktopEntry_ = DesktopEntryFor(QCoreApplication::applicationFilePath());
  if (!desktopEntry_->isEmpty()) hints.insert(QStringLiteral("desktop-entry"), *desktopEntry_);
  QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
  // A lastId_ of 0 asks for a new notification; -1 leaves the display time to the service.
  m.setArguments({QStringLiteral("Tocsin"), lastId_, QString::fromLatin1(kTocsinAppId), summary, body,
                  QStringList(), hints, -1});
  // The watcher is a child of the notifier and goes with it, so a late reply finds no handler.
  // After an error reply the former id stays.
  auto* watcher = new QDBusPendingCallWatcher(bus_->asyncCall(m), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    const QDBusPendingReply<quint32> reply = *w;
    if (reply.isValid()) lastId_ = reply.value();
    w->deleteLater();
  });
}
