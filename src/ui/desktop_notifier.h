#pragma once
// Tells the desktop how a run ended: a notification through the freedesktop notification
// service on the session bus, or a tray message where that service is missing. Clicking
// either opens the run's log.
#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

#include "run/run_notice.h"

class QSystemTrayIcon;

namespace qv::ui {

class DesktopNotifier : public QObject {
  Q_OBJECT
 public:
  // tray: may be null or hidden (no tray message then). openLog: what a click does.
  DesktopNotifier(QDBusConnection bus, QSystemTrayIcon* tray,
                  std::function<void(const QString& logPath)> openLog, QObject* parent = nullptr);

  // Sends the notice; returns at once (the service answers in the background).
  void Notify(const RunNotice& notice);

 private Q_SLOTS:
  void ActionInvoked(uint id, const QString& action);
  void NotificationClosed(uint id, uint reason);

 private:
  void ShowInTray(const RunNotice& notice);

  QDBusConnection bus_;
  QSystemTrayIcon* tray_;
  std::function<void(const QString&)> openLog_;
  QHash<uint, QString> logs_;  // shown notifications and their logs
  QString trayLog_;            // the log of the last tray message
};

}  // namespace qv::ui
