#include "archive/archive_restore.h"

#include <QStringList>

#include "archive/main_archiver.h"
#include "archive/seven_zip.h"
#include "engine/ensure_folder.h"
#include "util/file_search.h"
#include "util/prompter.h"
#include "util/pump.h"

namespace qv {
namespace {
constexpr quint32 kNewFolderAttributes = 144;
}  // namespace

QString ListArchives(const QString& folder) {
  FileSearchRec r;
  SearchFirst(r, folder, QStringLiteral("*.7z"));
  if (!r.Found) {
    SearchClose(r);
    return {};
  }
  QStringList paths;
  while (r.Found) {
    if (!r.IsFolder) paths.append(r.FullPath);
    PumpMessages();
    SearchNext(r);
  }
  SearchClose(r);
  // A folder named like an archive is no archive: without one there is nothing to choose.
  if (paths.isEmpty()) return {};
  return Prompts().ChoosePath(QStringLiteral("請選擇已存在的壓縮備份檔"), paths);
}

void ExtractArchive(const QString& archivePath, const QString& targetFolder) {
  if (targetFolder.isEmpty()) return;
  EnsureFolder(targetFolder, kNewFolderAttributes);
  ClsArc& arc = MainArchiver();
  qint32 code = arc.CheckFile(archivePath);
  if (code > kArcEncryptedFlag) code -= kArcEncryptedFlag;
  arc.SetHwnd(0);
  arc.Setparam1(archivePath);
  arc.Setparam2(targetFolder);
  arc.SetParam3(QString());
  arc.SetCommand(QStringLiteral("x"));
  arc.SetSwitch(QStringLiteral("-r -y"));
  arc.SetPassword(std::nullopt);
  arc.DoCommand(code);
  ForgetArchiveListing();
}

}  // namespace qv
