#pragma once
// quorvane --service: the scheduler tick without a window or a display.

#include <QStringList>

namespace qv {

// Exit statuses of the service besides 0 (ended by SIGTERM or SIGINT) and 1 (the data folder
// could not be made or locked).
constexpr int kServiceExitRunning = 3;  // another service keeps the same data folder

// Runs the scheduler until SIGTERM or SIGINT and returns the exit status; status 2 without
// running when more arguments follow "--service". Needs a QCoreApplication.
int RunService(const QStringList& arguments);

}  // namespace qv
