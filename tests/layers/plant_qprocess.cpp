// A child process through Qt.
#include <QProcess>

bool PlantQProcess(const QString& program) { return QProcess::startDetached(program, {}); }
