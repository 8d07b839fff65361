#include "app/gui_start.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

#include "app/launch_mode.h"
#include "platform/data_folder.h"
#include "platform/instance_lock.h"
#include "platform/shell_open.h"
#include "run/program_data.h"
#include "ui/app_icons.h"
#include "ui/main_window.h"
#include "ui/qt_translations.h"
#include "ui/window_prompter.h"
#include "util/progress_sink.h"
#include "util/prompter.h"
#include "util/pump.h"

namespace qv {

int RunGui(int argc, char** argv, const QStringList& arguments) {
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Quorvane"));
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
      return kGuiExitLocked;
    case InstanceLock::Outcome::Error:
      PrintError(QStringLiteral("無法鎖定資料夾：%1").arg(DataFolder()));
      return 1;
  }
  RemoveSaveLeftovers();

  SetPumpHook([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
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
    window.Form_Load(QuotedCommandLine(arguments));
    status = QApplication::exec();
    SetPrompter(nullptr);
  }
  SetProgressSink(nullptr);
  SetShellOpenHook({});
  SetPumpHook({});
  return status;
}

}  // namespace qv
