/*
 * Builds the D-Bus message for one run notice and returns it unsent, so the caller picks the
 * connection and how to wait for a reply.
 */
#include "ui/notify_call.h"

#include <QVariantMap>

namespace qv::ui {

QDBusMessage NotifyCall(const RunNotice& notice, const QString& body, const QStringList& actions) {
  QVariantMap hints;
  // The notification specification types urgency as a byte; a plain int would travel with another
  // D-Bus type.
  hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(notice.failed ? 2 : 1)));
  hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("quorvane"));
  QDBusMessage call = QDBusMessage::createMethodCall(kNotifyService, kNotifyPath, kNotifyInterface,
                                                     QStringLiteral("Notify"));
  // Expiry 0: until the user closes it; -1: as the desktop decides.
  call << QStringLiteral("Quorvane") << uint(0) << QStringLiteral("quorvane") << notice.summary
       << body << actions << hints << (notice.failed ? 0 : -1);
  return call;
}

}  // namespace qv::ui
