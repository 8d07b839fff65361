/*
 * Starts the scheduler service as its own windowless program: descriptor limit first, then the Qt
 * application, then RunService with the decoded arguments.
 */
#include <QCoreApplication>
#include <QStringList>

#include "app/service_run.h"
#include "platform/process_limits.h"

int main(int argc, char** argv) {
  qv::RaiseDescriptorLimit();
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Quorvane"));
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  return qv::RunService(arguments);
}
