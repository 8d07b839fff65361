#include "platform/special_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace qv {

namespace {

QString Writable(QStandardPaths::StandardLocation location) {
  return QStandardPaths::writableLocation(location);
}

}  // namespace

QString GetShellFolderPath(SpecialFolder id) {
  QString path;
  switch (id) {
    case SpecialFolder::Desktop:
      path = Writable(QStandardPaths::DesktopLocation);
      break;
    case SpecialFolder::Documents:
      path = Writable(QStandardPaths::DocumentsLocation);
      break;
    case SpecialFolder::Pictures:
      path = Writable(QStandardPaths::PicturesLocation);
      break;
    case SpecialFolder::Fonts:
      path = Writable(QStandardPaths::FontsLocation);
      break;
    case SpecialFolder::AppData:
      path = Writable(QStandardPaths::GenericConfigLocation);
      break;
    case SpecialFolder::Profile:
      path = QDir::homePath();
      break;
    // No equivalent here: the profile layout of the system the identifiers come from, which
    // normally does not exist (callers then report a missing folder).
    case SpecialFolder::Favorites:
      path = QDir::homePath() + QStringLiteral("/Favorites");
      break;
    case SpecialFolder::Cookies:
      path = QDir::homePath() + QStringLiteral("/Cookies");
      break;
  }
  while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  return path;
}

QString GetSpecialFolder(SpecialFolder id) {
  // An empty path must return before the slash is added, or it would turn into the root folder.
  // The root itself keeps its single "/".
  QString path = GetShellFolderPath(id).trimmed();
  if (path.isEmpty()) return {};
  if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
  return path;
}

QString ExportStartFolder() {
  QString desktop = GetSpecialFolder(SpecialFolder::Desktop);
  // isDir follows links, so a desktop that is a link to a folder is accepted.
  if (!desktop.isEmpty() && QFileInfo(desktop).isDir()) return desktop;
  return ImportStartFolder();
}

QString ImportStartFolder() { return GetSpecialFolder(SpecialFolder::Profile); }

}  // namespace qv
