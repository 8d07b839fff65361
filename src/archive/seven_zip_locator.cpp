/*
 * Looks the program up afresh on each call; a program on the search path wins, so the stored
 * setting counts only when neither name is found there.
 */
#include "archive/seven_zip_locator.h"

#include <QFileInfo>
#include <QStandardPaths>

#include "model/options.h"

namespace qv {
namespace {
bool IsRunnable(const QString& path) {
  const QFileInfo info(path);
  return info.isFile() && info.isExecutable();
}
}  // namespace

QString SevenZipProgram() {
  for (const QString& name : {QStringLiteral("7zz"), QStringLiteral("7z")}) {
    QString found = QStandardPaths::findExecutable(name);
    if (!found.isEmpty()) return found;
  }
  const QString configured =
      StoredOptionText(QStringLiteral("SevenZipPath")).value_or(QString()).trimmed();
  // A relative setting is refused, since its meaning would change with the working folder.
  if (!configured.isEmpty() && QFileInfo(configured).isAbsolute() && IsRunnable(configured))
    return QFileInfo(configured).absoluteFilePath();
  return {};
}

}  // namespace qv
