#include "app/windowed_run.h"

#include "app/launch_mode.h"

namespace qv {

int RunWindowed(int /*argc*/, char** /*argv*/) {
  // The main window is not built yet; nothing is started.
  PrintError(QStringLiteral("Quorvane 的主視窗尚未完成。沒有顯示器時可用命令列執行備份排程"
                            "（quorvane --help 會說明用法）。"));
  return 0;
}

}  // namespace qv
