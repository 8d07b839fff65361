#include "app/gui_start.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <memory>
#include <optional>

#include "app/headless_run.h"
#include "app/launch_mode.h"
#include "platform/data_folder.h"
#include "platform/instance_lock.h"
#include "platform/shell_open.h"
#include "run/program_data.h"
#include "ui/app_icons.h"
#include "ui/instance_channel.h"
#include "ui/main_window.h"
#include "ui/qt_translations.h"
#include "ui/window_prompter.h"
#include "util/progress_sink.h"
#include "util/prompter.h"

namespace qv {
namespace {

// How long a later start waits for the running window to answer.
constexpr int kAskInstanceMs = 5000;

// A later start on a locked data folder: the window program holding it comes to the front
// or takes the job names over. Without an answer, the folder is held by a run without a
// window (or a window started with job names, which ends after them).
int AnswerFromRunningInstance(const QStringList& names) {
  const std::optional<QStringList> unknown =
      ui::AskRunningInstance(ui::InstanceSocketPath(), names, kAskInstanceMs);
  if (!unknown) {
    PrintError(
        QStringLiteral("Quorvane 已在執行中（資料夾 %1），本次未執行任何備份。").arg(DataFolder()));
    return kGuiExitLocked;
  }
  for (const QString& name : *unknown)
    PrintError(QStringLiteral("找不到名為「%1」的備份排程。").arg(name));
  return unknown->isEmpty() ? 0 : kExitUnknownName;
}

}  // namespace

int RunGui(int argc, char** argv, const QStringList& arguments) {
  // Started by hand rather than by quorvane, which checks the same before it gets here.
  if (const QString error = ArgumentError(arguments); !error.isEmpty()) {
    PrintError(error);
    return kExitUsage;
  }
  const QStringList names = JobNames(arguments);
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Quorvane"));
  // The menu entry the desktop matches the window (and its notifications) to.
  QGuiApplication::setDesktopFileName(QStringLiteral("quorvane"));
  QApplication::setWindowIcon(ui::ProgramIcon());
  ui::InstallQtTranslations(app);
  // The program lives in the tray: closing or hiding windows never ends it.
  QApplication::setQuitOnLastWindowClosed(false);

  // A second instance ends at once, before anything is read or shown.
  if (!EnsureDataFolder()) {
    PrintError(QStringLiteral("無法建立資料夾：%1").arg(DataFolder()));
    return 1;
  }
  InstanceLock lock;
  switch (lock.TryAcquire()) {
    case InstanceLock::Outcome::Acquired:
      break;
    case InstanceLock::Outcome::HeldByOther:
      return AnswerFromRunningInstance(names);
    case InstanceLock::Outcome::Error:
      PrintError(QStringLiteral("無法鎖定資料夾：%1").arg(DataFolder()));
      return 1;
  }
  RemoveSaveLeftovers();

  SetShellOpenHook([](const QString& target) {
    const QUrl url =
        target.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(target) : QUrl(target);
    return url.isValid() && QDesktopServices::openUrl(url);
  });

  int status = 0;
  {
    ProgramData data;
    ui::FrmMain window(data);
    ui::WindowPrompter prompter([&window]() -> QWidget* { return &window; });
    SetPrompter(&prompter);
    window.Form_Load(QuotedCommandLine(names));
    // A window started with job names ends after them: later starts are not its to answer.
    std::unique_ptr<ui::InstanceServer> server;
    if (names.isEmpty()) {
      server = std::make_unique<ui::InstanceServer>(
          [&window] { window.BringToFront(); },
          [&window](const QStringList& names) { return window.AcceptHandedJobs(names); });
      const QString socketPath = ui::InstanceSocketPath();
      if (!server->Listen(socketPath))
        PrintError(
            QStringLiteral("無法建立 %1，再次啟動的程式將無法喚出本視窗。")
                .arg(socketPath.isEmpty() ? QStringLiteral("只屬於本使用者的通訊端") : socketPath));
    }
    status = QApplication::exec();
    // A window started with job names ends with the status of their runs, as a run without a
    // display does.
    if (status == 0) status = window.ExitStatus();
    SetPrompter(nullptr);
  }
  SetProgressSink(nullptr);
  SetShellOpenHook({});
  return status;
}

}  // namespace qv
