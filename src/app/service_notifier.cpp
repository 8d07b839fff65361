/*
 * Sends a run's notice over the session bus and tells whether it was answered; without a bus it
 * gives up at once.
 */
#include "app/service_notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include "ui/notify_call.h"

namespace qv {
namespace {

constexpr int kAnswerMs = 2000;

}  // namespace

bool NotifySession(const RunNotice& notice) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QString body = notice.body;
  if (!notice.logPath.isEmpty()) body += QStringLiteral("\n日誌檔：%1").arg(notice.logPath);
  // An error reply or a timeout has another message type, so both give false.
  return bus.call(ui::NotifyCall(notice, body, {}), QDBus::Block, kAnswerMs).type() ==
         QDBusMessage::ReplyMessage;
}

}  // namespace qv
