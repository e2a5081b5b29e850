#pragma once
// Desktop notifications through the freedesktop Notifications interface on the session bus.
//
// The bus is the one DBUS_SESSION_BUS_ADDRESS names, else $XDG_RUNTIME_DIR/bus when that socket exists;
// with neither there is no bus (no bus daemon is ever started for us). Sending never waits for the reply:
// a slow or missing service cannot hold up a check. Each notification replaces the previous one sent.
#include <QDBusConnection>
#include <QImage>
#include <QObject>
#include <QString>
#include <optional>

// The session bus's address as described above; empty when there is none.
QString SessionBusAddress();

class TNotifier : public QObject {
  Q_OBJECT
 public:
  enum class Service { Available, NoBus, NoService };

  explicit TNotifier(QObject* parent = nullptr);
  ~TNotifier() override;

  // Whether a notification service is there: its name has an owner or can be activated. Asks the bus
  // daemon, waiting at most half a second for each answer.
  Service Check();
  // The menu's hint for a service that is not there.
  static QString Hint(Service s);

  // The desktop entry that starts program: the application id when program is <prefix>/bin/NAME beside
  // <prefix>/share/applications/ID.desktop (the package, cmake --install); else the menu item that its
  // install record lists as running it (an install from the media); else empty.
  static QString DesktopEntryFor(const QString& program);

  // Sends one notification: urgency critical or normal, the picture as its image, the application's icon
  // name as app_icon and, when there is one, the desktop entry that starts this program as its hint.
  void Notify(const QString& summary, const QString& body, bool critical, const QImage& picture);
  // The id the service gave the last notification (0 before any), which the next one replaces.
  quint32 LastId() const { return lastId_; }

 private:
  bool Connect();

  QString name_;
  std::optional<QString> desktopEntry_;  // looked up at the first notification
  std::optional<QDBusConnection> bus_;
  quint32 lastId_ = 0;
};
