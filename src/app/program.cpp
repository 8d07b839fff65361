#include "app/program.h"

#include <QApplication>

#include "util/data_folder.h"
#include "util/pump.h"

namespace qv {

int RunProgram(int argc, char** argv) {
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Quorvane"));
  EnsureDataFolder();
  EnterDataFolder();
  SetPumpHook([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
  return 0;
}

}  // namespace qv
