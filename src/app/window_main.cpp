/*
 * Program entry: raises the descriptor limit, then passes the decoded arguments, without the
 * program name, to RunGui.
 */
#include <QString>
#include <QStringList>

#include "app/gui_start.h"
#include "platform/process_limits.h"

int main(int argc, char** argv) {
  qv::RaiseDescriptorLimit();
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  return qv::RunGui(argc, argv, arguments);
}
