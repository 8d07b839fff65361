#pragma once
// The Notify call of the freedesktop notification service for the notice of a run, as the
// window and the service send it. Qt Core and Qt D-Bus only, so the service program, which
// has no windows, builds it too.
#include <QDBusMessage>
#include <QString>
#include <QStringList>

#include "run/run_notice.h"

namespace qv::ui {

inline const QString kNotifyService = QStringLiteral("org.freedesktop.Notifications");
inline const QString kNotifyPath = QStringLiteral("/org/freedesktop/Notifications");
inline const QString kNotifyInterface = QStringLiteral("org.freedesktop.Notifications");

// body: the text shown (the notice's, with what a click does); actions: pairs of key and
// caption. A failure is critical and stays until closed.
QDBusMessage NotifyCall(const RunNotice& notice, const QString& body, const QStringList& actions);

}  // namespace qv::ui
