#include "app/program.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstring>

#include "app/headless_run.h"
#include "app/job_checks.h"
#include "app/job_listing.h"
#include "app/launch_mode.h"
#include "platform/process_limits.h"
#include "platform/program_files.h"

namespace qv {

int RunProgram(int argc, char** argv) {
  RaiseDescriptorLimit();
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);

  if (const QString error = ArgumentError(arguments); !error.isEmpty()) {
    PrintError(error);
    return kExitUsage;
  }
  if (IsHelpRequest(arguments)) {
    PrintOutput(UsageText());
    return 0;
  }
  if (IsVersionRequest(arguments)) {
    PrintOutput(VersionText());
    return 0;
  }
  if (IsListRequest(arguments)) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quorvane"));
    return RunJobList();
  }
  // Checks of jobs change nothing and show no window, display or not.
  if (IsJobCheck(arguments)) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quorvane"));
    return RunJobCheck(arguments);
  }
  // The scheduler service never shows a window, display or not.
  if (IsServiceRequest(arguments)) {
    const SysError failed = ExecServiceProgram(argv);
    PrintError(
        QStringLiteral("無法啟動排程服務程式 %1：%2")
            .arg(ServiceProgramPath(), QString::fromLocal8Bit(std::strerror(failed.code()))));
    return 1;
  }
  // Decided before any application object exists: the headless run must not need a
  // display connection.
  if (HasDisplay()) {
    const SysError failed = ExecWindowProgram(argv);
    PrintError(QStringLiteral("無法啟動視窗程式 %1：%2")
                   .arg(WindowProgramPath(), QString::fromLocal8Bit(std::strerror(failed.code()))));
    return 1;
  }

  // Asked for the window where none can open: nothing was done, which a script or a service
  // manager must be able to tell from the status, as from any command line that names no work.
  if (JobNames(arguments).isEmpty()) {
    PrintError(NoDisplayAdvice());
    return kExitUsage;
  }
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Quorvane"));
  return RunHeadless(arguments);
}

}  // namespace qv
