#include "platform/data_folder.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>

namespace qv {

QString DataFolder() {
  const QString home = qEnvironmentVariable("QUORVANE_HOME");
  QString folder;
  if (!home.isEmpty()) {
    folder = home;
  } else {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    folder = (base.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : base) +
             QStringLiteral("/Quorvane");
  }
  folder = QDir::cleanPath(QDir(folder).absolutePath());
  return folder;
}

QString DataFilePath(const QString& name) {
  QString f = DataFolder();
  if (!f.endsWith(QLatin1Char('/'))) f += QLatin1Char('/');
  return f + name;
}

bool EnsureDataFolder() {
  const QString folder = DataFolder();
  if (QFileInfo(folder).isDir()) return true;  // an existing folder keeps its mode
  // It holds the job table with the archive passwords and logs that name every path backed
  // up: only its owner may look inside.
  QDir().mkpath(QFileInfo(folder).absolutePath());
  if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) return false;
  return QFileInfo(folder).isDir();
}

bool EnterDataFolder() { return QDir::setCurrent(DataFolder()); }

}  // namespace qv
