#pragma once
// The monitor's tray icon as a StatusNotifierItem (org.kde.StatusNotifierItem) with its menu exported as
// com.canonical.dbusmenu, on the session bus.
//
// Qt's own tray icon asks once per process whether a StatusNotifier watcher is there and never registers
// when none was at start-up. This item registers with org.kde.StatusNotifierWatcher whenever that name
// gains an owner: at start, when a panel starts later, and again after it restarts.
#include <QDBusConnection>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <functional>

class QMenu;
class QAction;

class TStatusNotifierItem : public QObject {
  Q_OBJECT
 public:
  // Exports the item and its menu on bus (connected); menu's actions are its items, beforeShow runs before
  // the host shows the menu (it brings the toggles up to date).
  TStatusNotifierItem(const QDBusConnection& bus, QMenu* menu, std::function<void()> beforeShow,
                      QObject* parent = nullptr);
  ~TStatusNotifierItem() override;

  // Whether the item and its menu could be exported on the bus.
  bool IsExported() const { return exported_; }
  // The item's well-known name on the bus, as registered with the watcher.
  QString ServiceName() const { return service_; }

  void SetIcon(const QPixmap& picture);
  void SetToolTip(const QString& text);

  // For the bus adaptors.
  QPixmap Icon() const { return icon_; }
  QString ToolTip() const { return toolTip_; }
  QMenu* Menu() const { return menu_; }
  void RunBeforeShow() const {
    if (beforeShow_) beforeShow_();
  }
  void PopUp(int x, int y);

 signals:
  void IconChanged();
  void ToolTipChanged();

 private:
  void Register();

  QDBusConnection bus_;
  QMenu* menu_;
  std::function<void()> beforeShow_;
  QString service_;
  QPixmap icon_;
  QString toolTip_;
  bool exported_ = false;
};
