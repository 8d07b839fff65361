#include "ui/desktop_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QSystemTrayIcon>
#include <QVariantMap>

namespace qv::ui {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kOpenAction = QStringLiteral("default");
// How long a notification of a failure stays; one of success goes as the desktop decides.
constexpr int kFailureShownMs = 0;  // 0: until the user closes it
constexpr int kTrayShownMs = 15000;

}  // namespace

DesktopNotifier::DesktopNotifier(QDBusConnection bus, QSystemTrayIcon* tray,
                                 std::function<void(const QString& logPath)> openLog,
                                 QObject* parent)
    : QObject(parent), bus_(std::move(bus)), tray_(tray), openLog_(std::move(openLog)) {
  if (bus_.isConnected()) {
    bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                 SLOT(ActionInvoked(uint, QString)));
    bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                 SLOT(NotificationClosed(uint, uint)));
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
  QString body = notice.body;
  if (!notice.logPath.isEmpty()) {
    actions << kOpenAction << QStringLiteral("開啟日誌檔");
    body += QStringLiteral("\n按一下可開啟日誌檔。");
  }
  QVariantMap hints;
  hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(notice.failed ? 2 : 1)));
  hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("quorvane"));
  QDBusMessage call =
      QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  call << QStringLiteral("Quorvane") << uint(0) << QStringLiteral("quorvane") << notice.summary
       << body << actions << hints << (notice.failed ? kFailureShownMs : -1);
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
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
  trayLog_ = notice.logPath;
  tray_->showMessage(
      notice.summary,
      notice.logPath.isEmpty() ? notice.body
                               : notice.body + QStringLiteral("\n按一下可開啟日誌檔。"),
      notice.failed ? QSystemTrayIcon::Critical : QSystemTrayIcon::Information, kTrayShownMs);
}

void DesktopNotifier::ActionInvoked(uint id, const QString& action) {
  if (action != kOpenAction || !logs_.contains(id)) return;
  const QString log = logs_.take(id);
  if (openLog_) openLog_(log);
}

void DesktopNotifier::NotificationClosed(uint id, uint) { logs_.remove(id); }

}  // namespace qv::ui
