/*
 * Shows run notices through the desktop's D-Bus notification service and falls back to a tray
 * message when the bus is not connected or the call fails. Bus calls are asynchronous: the reply
 * brings the notice's id, under which its log path is kept until a click opens it or the notice
 * closes. A tray message has no id, so just the latest log path is held for it.
 */
#include "ui/desktop_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QSystemTrayIcon>

#include "ui/notify_call.h"

namespace qv::ui {
namespace {

// The action key a notification server sends when the notice itself is clicked.
const QString kOpenAction = QStringLiteral("default");
constexpr int kTrayShownMs = 15000;

// The notice's text, with what a click does when there is a log to open.
QString ClickableBody(const RunNotice& notice) {
  return notice.logPath.isEmpty() ? notice.body
                                  : notice.body + QStringLiteral("\n按一下可開啟日誌檔。");
}

}  // namespace

DesktopNotifier::DesktopNotifier(QDBusConnection bus, QSystemTrayIcon* tray,
                                 std::function<void(const QString& logPath)> openLog,
                                 QObject* parent)
    : QObject(parent), bus_(std::move(bus)), tray_(tray), openLog_(std::move(openLog)) {
  if (bus_.isConnected()) {
    bus_.connect(kNotifyService, kNotifyPath, kNotifyInterface, QStringLiteral("ActionInvoked"),
                 this, SLOT(ActionInvoked(uint, QString)));
    bus_.connect(kNotifyService, kNotifyPath, kNotifyInterface,
                 QStringLiteral("NotificationClosed"), this, SLOT(NotificationClosed(uint, uint)));
  }
  if (tray_) {
    connect(tray_, &QSystemTrayIcon::messageClicked, this, [this] {
      if (!trayLog_.isEmpty() && openLog_) openLog_(trayLog_);
    });
  }
}

void DesktopNotifier::Notify(const RunNotice& notice) {
  if (!bus_.isConnected()) return ShowInTray(notice);
  QStringList actions;
  if (!notice.logPath.isEmpty()) actions << kOpenAction << QStringLiteral("開啟日誌檔");
  auto* watcher = new QDBusPendingCallWatcher(
      bus_.asyncCall(NotifyCall(notice, ClickableBody(notice), actions)), this);
  // The notice is captured by copy, as the reply comes after Notify() has returned and the tray
  // fallback still needs it.
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, watcher, notice](QDBusPendingCallWatcher*) {
            watcher->deleteLater();
            const QDBusPendingReply<uint> reply = *watcher;
            if (reply.isError()) return ShowInTray(notice);
            if (!notice.logPath.isEmpty()) logs_.insert(reply.value(), notice.logPath);
          });
}

void DesktopNotifier::ShowInTray(const RunNotice& notice) {
  if (!tray_ || !tray_->isVisible() || !QSystemTrayIcon::supportsMessages()) return;
  // Stored even when empty, so a click on a notice without a log does not open the log of an
  // earlier one.
  trayLog_ = notice.logPath;
  tray_->showMessage(notice.summary, ClickableBody(notice),
                     notice.failed ? QSystemTrayIcon::Critical : QSystemTrayIcon::Information,
                     kTrayShownMs);
}

void DesktopNotifier::ActionInvoked(uint id, const QString& action) {
  // The signal can also report other programs' notices, whose ids are not in logs_.
  if (action != kOpenAction || !logs_.contains(id)) return;
  const QString log = logs_.take(id);
  if (openLog_) openLog_(log);
}

void DesktopNotifier::NotificationClosed(uint id, uint) { logs_.remove(id); }

}  // namespace qv::ui
