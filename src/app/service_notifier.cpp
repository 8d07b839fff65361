#include "app/service_notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace qv {
namespace {

constexpr int kAnswerMs = 2000;

}  // namespace

bool NotifySession(const RunNotice& notice) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QString body = notice.body;
  if (!notice.logPath.isEmpty()) body += QStringLiteral("\n日誌檔：%1").arg(notice.logPath);
  QVariantMap hints;
  hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(notice.failed ? 2 : 1)));
  hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("quorvane"));
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"),
      QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  call << QStringLiteral("Quorvane") << uint(0) << QStringLiteral("quorvane") << notice.summary
       << body << QStringList() << hints << (notice.failed ? 0 : -1);
  return bus.call(call, QDBus::Block, kAnswerMs).type() == QDBusMessage::ReplyMessage;
}

}  // namespace qv
