#include "engine/mirror_delete.h"

#include <algorithm>
#include <unistd.h>

#include "engine/folder_listing.h"
#include "engine/recycle_bin.h"
#include "engine/run_counters.h"
#include "engine/run_pacing.h"
#include "logs/run_log.h"
#include "util/error_text.h"
#include "util/file_api.h"
#include "util/path_helpers.h"
#include "util/run_flags.h"

namespace qv {

namespace {

const QString kFileInUse = QStringLiteral(" 請確認此檔案是否正在使用中...");
const QString kFolderInUse = QStringLiteral(" 請確認此資料夾是否正在使用中...");

// The source folder is still the one that was listed.
bool SourceStillThere(const QString& folder, bool followLink, const FolderListing& listed) {
  dev_t dev;
  ino_t ino;
  return FolderIdentity(folder, followLink, dev, ino) && dev == listed.dev && ino == listed.ino;
}

// Nothing is removed in this folder: its source cannot be trusted to say what is missing.
void RefuseFolder(const QString& destinationFolder) {
  CntFailedFiles += 1;
  WriteRunLog(LineTime() + QStringLiteral(": 同步刪除 (失敗)：") + destinationFolder +
              QStringLiteral(" 無法確認來源資料夾的內容，未刪除任何項目..."));
}

// Deletes a file or link (never a link's target). Permissions of the file itself do not
// keep it here, so the plain delete is tried first and the helper (which makes the file
// writable first) only when that fails.
bool DeleteEntry(const QString& path) {
  if (::unlink(ApiPath(path).constData()) == 0) {
    LastApiError = 0;
    return true;
  }
  return ApiDeleteFile(path) == 0;
}

// A link that the trash refuses (one that points nowhere) holds no data: it is deleted.
bool DeleteRefusedLink(const QString& path, bool isLink) {
  return isLink && ApiDeleteFile(path) == 0;
}

}  // namespace

void MirrorFolder(PathBlock& source, PathBlock& destination, const BackupJob& job) {
  MirrorFolder(source, destination, job, nullptr);
}

void MirrorFolder(PathBlock& source, PathBlock& destination, const BackupJob& job,
                  const FolderId* expected) {
  if (CancelBackup) return;
  source.RunPath = AddBackslash(source.RunPath);
  destination.RunPath = AddBackslash(destination.RunPath);
  // Only the folders the user named may be reached through a link.
  const bool top = &destination == &job.Destination;

  ListOptions options;
  options.followLink = top;
  options.sorted = false;
  const FolderListing extra = ListFolder(destination.RunPath, options);
  if (extra.error != 0 || extra.entries.empty()) {
    LastApiError = 0;
    return;
  }
  options.followLink = &source == &job.Source;
  const FolderListing have = ListFolder(source.RunPath, options);
  if (have.error != 0 ||
      (expected != nullptr && (have.dev != expected->dev || have.ino != expected->ino))) {
    RefuseFolder(destination.RunPath);
    LastApiError = 0;
    return;
  }
  // The destination's items without a counterpart of the same name and kind, removed in the
  // order of the folder enumeration.
  const std::vector<FolderListing::Entry>& sourceEntries = have.entries;
  std::vector<size_t> byName(sourceEntries.size());
  for (size_t i = 0; i < byName.size(); ++i) byName[i] = i;
  std::sort(byName.begin(), byName.end(),
            [&](size_t a, size_t b) { return sourceEntries[a].name < sourceEntries[b].name; });
  auto counterpart = [&](const FolderListing::Entry& e) {
    const auto it = std::lower_bound(byName.begin(), byName.end(), e.name,
                                     [&](size_t i, const QString& name) {
                                       return sourceEntries[i].name < name;
                                     });
    return it != byName.end() && sourceEntries[*it].name == e.name &&
           sourceEntries[*it].isFolder == e.isFolder;
  };
  std::vector<FolderListing::Entry> missing;
  for (const FolderListing::Entry& e : extra.entries)
    if (!counterpart(e)) missing.push_back(e);
  SortEntries(missing);

  // What the listing says no longer exists is removed only while the source folder is still
  // the folder that was listed.
  if (!missing.empty() && !SourceStillThere(source.RunPath, options.followLink, have)) {
    RefuseFolder(destination.RunPath);
    LastApiError = 0;
    return;
  }
  for (const FolderListing::Entry& e : missing) {
    if (CancelBackup) break;
    const QString path = destination.RunPath + e.name;
    if (e.isFolder) {
      MirrorDeleteTree(path, job);
    } else if (job.RecycleDeleted) {
      if (ApiRecycleFile(path)) {
        CntRecycledFiles += 1;
        WriteRunLog(LineTime() + QStringLiteral(": 移到資源回收筒 (成功)：") + e.name);
      } else if (DeleteRefusedLink(path, e.isLink)) {
        CntSyncDelFiles += 1;
        WriteRunLog(LineTime() + QStringLiteral(": 刪除檔案 (成功)：") + e.name);
      } else {
        WriteRunLog(LineTime() + QStringLiteral(": 移到資源回收筒 (失敗)：") + e.name + kFileInUse);
        CntFailedFiles += 1;
      }
    } else if (DeleteEntry(path)) {
      CntSyncDelFiles += 1;
      WriteRunLog(LineTime() + QStringLiteral(": 刪除檔案 (成功)：") + e.name);
    } else {
      WriteRunLog(LineTime() + QStringLiteral(": 刪除檔案 (失敗)：") + e.name + kFileInUse);
      CntFailedFiles += 1;
    }
    PumpWhenDue();
  }
  LastApiError = 0;
}

void MirrorDeleteTree(const QString& path, const BackupJob& job) {
  if (CancelBackup) return;
  const QString folder = AddBackslash(path);
  const FolderListing content = ListFolder(folder, ListOptions());
  if (content.error != 0) {
    LastApiError = 0;
    return;
  }
  for (const FolderListing::Entry& e : content.entries) {
    if (CancelBackup) return;
    const QString item = folder + e.name;
    if (e.isFolder) {
      MirrorDeleteTree(item, job);
    } else if (job.RecycleDeleted) {
      if (ApiRecycleFile(item)) {
        CntRecycledFiles += 1;
        CntSrcFiles += 1;
      } else if (DeleteRefusedLink(item, e.isLink)) {
        CntSyncDelFiles += 1;
        CntSrcFiles += 1;
      } else {
        CntFailedFiles += 1;
      }
    } else if (DeleteEntry(item)) {
      CntSyncDelFiles += 1;
      CntSrcFiles += 1;
    } else {
      CntFailedFiles += 1;
    }
    PumpWhenDue();
  }
  if (CancelBackup) return;
  if (!job.RecycleDeleted) {
    if (ApiRemoveFolder(folder) == 0) {
      WriteRunLog(LineTime() + QStringLiteral(": 刪除目錄 (成功)：") + folder);
      CntSyncDelFolders += 1;
    } else {
      WriteRunLog(LineTime() + QStringLiteral(": 刪除目錄 (失敗)：") + folder + kFolderInUse);
      CntFailedFiles += 1;
    }
  } else if (ApiRecycleFolder(folder)) {
    CntRecycledFolders += 1;
    WriteRunLog(LineTime() + QStringLiteral(": 移到資源回收筒 (成功)：") + folder);
  } else {
    WriteRunLog(LineTime() + QStringLiteral(": 移到資源回收筒 (失敗)：") + folder + kFolderInUse);
    CntFailedFiles += 1;
  }
  LastApiError = 0;
}

}  // namespace qv
