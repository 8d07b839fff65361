/*
 * Works out where the program's data lives: QUORVANE_HOME when not empty, else a Quorvane folder
 * under the user's generic data location. The path is computed anew on each call, so a changed
 * variable takes effect at once.
 */
#include "util/data_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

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

bool EnsureDataFolder() { return QDir().mkpath(DataFolder()); }

// setCurrent fails on a missing folder, so EnsureDataFolder has to come first.
bool EnterDataFolder() { return QDir::setCurrent(DataFolder()); }

QString ProgramPath() {
  const QString p = QCoreApplication::applicationFilePath();
  return p.isEmpty() ? QStringLiteral("quorvane") : p;
}

}  // namespace qv
