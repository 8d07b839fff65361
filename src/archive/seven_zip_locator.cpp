/*
 * The program is looked up at each call; no result is kept here.
 */
#include "archive/seven_zip_locator.h"

#include <QFileInfo>

#include "model/options.h"
#include "platform/own_files.h"

namespace qv {
QString SevenZipProgram() {
  for (const QString& name : {QStringLiteral("7zz"), QStringLiteral("7z")}) {
    QString found = FindProgram(name);
    if (!found.isEmpty()) return found;
  }
  const QString configured =
      StoredOptionText(QStringLiteral("SevenZipPath")).value_or(QString()).trimmed();
  // A relative setting is refused, as its meaning would change with the current folder.
  if (!configured.isEmpty() && QFileInfo(configured).isAbsolute() && IsExecutableFile(configured))
    return AbsolutePath(configured);
  return {};
}

}  // namespace qv
