#include "app/program.h"

#include <QCoreApplication>
#include <QStringList>
#include <cerrno>
#include <cstring>

#include "app/headless_run.h"
#include "app/job_checks.h"
#include "app/launch_mode.h"
#include "platform/process_limits.h"
#include "platform/program_files.h"

namespace qv {

int RunProgram(int argc, char** argv) {
  RaiseDescriptorLimit();
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);

  if (IsHelpRequest(arguments)) {
    PrintOutput(UsageText());
    return 0;
  }
  // Checks of jobs change nothing and show no window, display or not.
  if (IsJobCheck(arguments)) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quorvane"));
    return RunJobCheck(arguments);
  }
  // The scheduler service never shows a window, display or not.
  if (IsServiceRequest(arguments)) {
    ExecServiceProgram(argv);
    PrintError(QStringLiteral("無法啟動排程服務程式 %1：%2")
                   .arg(ServiceProgramPath(), QString::fromLocal8Bit(std::strerror(errno))));
    return 1;
  }
  // Decided before any application object exists: the headless run must not need a
  // display connection.
  if (HasDisplay()) {
    ExecWindowProgram(argv);
    PrintError(QStringLiteral("無法啟動視窗程式 %1：%2")
                   .arg(WindowProgramPath(), QString::fromLocal8Bit(std::strerror(errno))));
    return 1;
  }

  if (JobNames(arguments).isEmpty()) {
    PrintError(
        QStringLiteral("沒有顯示器，無法開啟主視窗。請在命令列指定要執行的備份排程名稱"
                       "（quorvane --help 會說明用法）。"));
    return 0;
  }
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Quorvane"));
  return RunHeadless(arguments);
}

}  // namespace qv
