// A notification server for tests: owns org.freedesktop.Notifications on the session bus and prints one
// line for every Notify call, then answers with a new id. Run it under tests/support/session-bus for a
// private bus. Prints "address ADDRESS" and "ready" first; ends when its standard input closes.
//   notify REPLACES_ID URGENCY IMAGE_WxH|none SUMMARY<TAB>BODY<TAB>APP_ICON<TAB>DESKTOP_ENTRY|(none)
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSocketNotifier>
#include <QVariantMap>
#include <cstdio>

class Server : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public slots:
  uint Notify(const QString&, uint replacesId, const QString& appIcon, const QString& summary,
              const QString& body, const QStringList&, const QVariantMap& hints, int) {
    QString image = "none";
    if (hints.contains("image-data")) {
      const QDBusArgument a = hints.value("image-data").value<QDBusArgument>();
      int w = 0, h = 0, stride = 0, bits = 0, channels = 0;
      bool alpha = false;
      QByteArray data;
      a.beginStructure();
      a >> w >> h >> stride >> alpha >> bits >> channels >> data;
      a.endStructure();
      if (data.size() == qsizetype(stride) * h) image = QString("%1x%2").arg(w).arg(h);
    }
    const QString entry =
        hints.contains("desktop-entry") ? hints.value("desktop-entry").toString() : "(none)";
    std::printf("notify %u %d %s %s\t%s\t%s\t%s\n", replacesId, hints.value("urgency").toInt(),
                qPrintable(image), qPrintable(summary), qPrintable(body), qPrintable(appIcon),
                qPrintable(entry));
    std::fflush(stdout);
    return ++lastId_;
  }
  QStringList GetCapabilities() { return {"body"}; }

 private:
  uint lastId_ = 0;
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::printf("address %s\n", qgetenv("DBUS_SESSION_BUS_ADDRESS").constData());
  QDBusConnection bus = QDBusConnection::sessionBus();
  Server server;
  if (!bus.registerObject("/org/freedesktop/Notifications", &server, QDBusConnection::ExportAllSlots) ||
      !bus.registerService("org.freedesktop.Notifications")) {
    std::fprintf(stderr, "notification_server: cannot own the name\n");
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  QSocketNotifier input(0, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char c;
    if (read(0, &c, 1) <= 0) app.quit();
  });
  return app.exec();
}

#include "notification_server.moc"
