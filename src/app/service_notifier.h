#pragma once
// The service's word to the desktop session it runs in (a systemd user service has the
// session bus): the notification of a run through the freedesktop notification service.
// Nobody may be logged in, so nothing waits for long and a missing bus or service is no error.
#include <QString>

#include "run/run_notice.h"

namespace qv {

// Sends the notice (the log's path in its text: the service shows no window to open it in).
// Waits at most two seconds for the service's answer; false when none took it.
bool NotifySession(const RunNotice& notice);

}  // namespace qv
