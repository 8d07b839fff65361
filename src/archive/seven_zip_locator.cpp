#include "archive/seven_zip_locator.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace qv {
namespace {
bool IsRunnable(const QString& path) {
  const QFileInfo info(path);
  return info.isFile() && info.isExecutable();
}
}  // namespace

QString SevenZipProgram() {
  for (const QString& name : {QStringLiteral("7zz"), QStringLiteral("7z")}) {
    const QString found = QStandardPaths::findExecutable(name);
    if (!found.isEmpty()) return found;
  }
  QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Velmora"));
  settings.beginGroup(QStringLiteral("Settings"));
  const QString configured = settings.value(QStringLiteral("SevenZipPath")).toString().trimmed();
  if (!configured.isEmpty() && QFileInfo(configured).isAbsolute() && IsRunnable(configured))
    return QFileInfo(configured).absoluteFilePath();
  return {};
}

}  // namespace qv
