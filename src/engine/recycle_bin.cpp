#include "engine/recycle_bin.h"

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "engine/records.h"
#include "util/error_text.h"
#include "util/file_api.h"
#include "util/path_helpers.h"

namespace qv {

namespace {

// The trash of the home volume lives in the user's data folder; without that folder Qt
// would set up a trash relative to the current directory.
void EnsureDataHome() {
  const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (!home.isEmpty()) QDir().mkpath(home);
}

bool MoveToTrash(const QString& path) {
  EnsureDataHome();
  errno = 0;
  if (QFile::moveToTrash(path)) {
    LastApiError = 0;
    return true;
  }
  LastApiError = errno != 0 ? errno : -1;
  return false;
}

}  // namespace

bool ApiRecycleFile(const QString& path) {
  if (path.endsWith(QLatin1Char('/'))) return ApiRecycleFolder(path);
  if (path.isEmpty()) {
    LastApiError = -1;
    return false;
  }
  return MoveToTrash(path);
}

bool ApiRecycleFolder(const QString& path) {
  if (path.isEmpty()) {
    LastApiError = 0;
    return false;
  }
  if (IsRootPath(path)) {
    LastApiError = -1;
    return false;
  }
  ApiSetAttr(path, kAttrNormal);
  QString folder = path;
  if (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  return MoveToTrash(folder);
}

}  // namespace qv
