#include "engine/ensure_folder.h"

#include "engine/records.h"
#include "engine/run_counters.h"
#include "util/error_text.h"
#include "util/file_api.h"

namespace qv {

namespace {
constexpr quint32 kExistingFolderMask = kAttrNormal | kAttrDirectory;     // 144
constexpr quint32 kCreatedFolderAttributes = kAttrNormal | kAttrArchive;  // 160
}  // namespace

bool EnsureFolder(const QString& path, quint32 attributes) {
  if (FolderExists(path)) {
    ApiSetAttr(path, attributes & kExistingFolderMask);
    LastApiError = 0;
    return true;
  }
  const QStringList parts = path.split(QLatin1Char('/'));
  QString prefix;
  qsizetype first = 0;
  if (path.startsWith(QStringLiteral("//"))) {
    // A network path: the server is part of the root; the walk starts with the share.
    prefix = QStringLiteral("//") + (parts.size() > 2 ? parts[2] : QString()) + QLatin1Char('/');
    first = 3;
  }
  for (qsizetype i = first; i < parts.size(); ++i) {
    const QString& component = parts[i];
    // The text after a final "/" is no component of its own.
    if (i == parts.size() - 1 && component.isEmpty()) break;
    prefix += component;
    prefix += QLatin1Char('/');
    if (component.isEmpty() || FolderExists(prefix)) continue;
    if (!ApiCreateFolder(prefix, kCreatedFolderAttributes)) return false;
    CntSrcFolders += 1;
  }
  return true;
}

}  // namespace qv
