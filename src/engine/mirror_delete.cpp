#include "engine/mirror_delete.h"

#include <algorithm>

#include "engine/folder_listing.h"
#include "engine/recycle_bin.h"
#include "engine/run_counters.h"
#include "logs/run_log.h"
#include "util/error_text.h"
#include "util/file_api.h"
#include "util/path_helpers.h"
#include "util/pump.h"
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
  WriteRunLog(LogNow() + QStringLiteral(": 同步刪除 (失敗)：") + destinationFolder +
              QStringLiteral(" 無法確認來源資料夾的內容，未刪除任何項目..."));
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

  const FolderListing extra = ListFolder(destination.RunPath, top, false);
  if (extra.error != 0 || extra.entries.empty()) {
    LastApiError = 0;
    return;
  }
  const FolderListing have = ListFolder(source.RunPath, &source == &job.Source, false);
  if (have.error != 0 ||
      (expected != nullptr && (have.dev != expected->dev || have.ino != expected->ino))) {
    RefuseFolder(destination.RunPath);
    LastApiError = 0;
    return;
  }
  // The source's names in exact order, for the counterpart lookups.
  std::vector<const FolderListing::Entry*> names;
  names.reserve(have.entries.size());
  for (const auto& e : have.entries) names.push_back(&e);
  auto exactLess = [](const FolderListing::Entry* a, const FolderListing::Entry* b) {
    return a->name < b->name;
  };
  std::sort(names.begin(), names.end(), exactLess);

  for (const FolderListing::Entry& e : extra.entries) {
    if (CancelBackup) break;
    FolderListing::Entry probe;
    probe.name = e.name;
    const auto it = std::lower_bound(names.begin(), names.end(), &probe, exactLess);
    const bool named = it != names.end() && (*it)->name == e.name;
    if (named && (*it)->isFolder == e.isFolder) {
      PumpMessages();
      continue;
    }
    if (!SourceStillThere(source.RunPath, &source == &job.Source, have)) {
      RefuseFolder(destination.RunPath);
      break;
    }
    const QString path = destination.RunPath + e.name;
    if (e.isFolder) {
      MirrorDeleteTree(path, job);
    } else if (job.RecycleDeleted) {
      if (ApiRecycleFile(path)) {
        CntRecycledFiles += 1;
        WriteRunLog(LogNow() + QStringLiteral(": 移到資源回收筒 (成功)：") + e.name);
      } else if (DeleteRefusedLink(path, e.isLink)) {
        CntSyncDelFiles += 1;
        WriteRunLog(LogNow() + QStringLiteral(": 刪除檔案 (成功)：") + e.name);
      } else {
        WriteRunLog(LogNow() + QStringLiteral(": 移到資源回收筒 (失敗)：") + e.name + kFileInUse);
        CntFailedFiles += 1;
      }
    } else if (ApiDeleteFile(path) == 0) {
      CntSyncDelFiles += 1;
      WriteRunLog(LogNow() + QStringLiteral(": 刪除檔案 (成功)：") + e.name);
    } else {
      WriteRunLog(LogNow() + QStringLiteral(": 刪除檔案 (失敗)：") + e.name + kFileInUse);
      CntFailedFiles += 1;
    }
    PumpMessages();
  }
  LastApiError = 0;
}

void MirrorDeleteTree(const QString& path, const BackupJob& job) {
  if (CancelBackup) return;
  const QString folder = AddBackslash(path);
  const FolderListing content = ListFolder(folder, false, false);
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
    } else if (ApiDeleteFile(item) == 0) {
      CntSyncDelFiles += 1;
      CntSrcFiles += 1;
    } else {
      CntFailedFiles += 1;
    }
    PumpMessages();
  }
  if (CancelBackup) return;
  if (!job.RecycleDeleted) {
    if (ApiRemoveFolder(folder) == 0) {
      WriteRunLog(LogNow() + QStringLiteral(": 刪除目錄 (成功)：") + folder);
      CntSyncDelFolders += 1;
    } else {
      WriteRunLog(LogNow() + QStringLiteral(": 刪除目錄 (失敗)：") + folder + kFolderInUse);
      CntFailedFiles += 1;
    }
  } else if (ApiRecycleFolder(folder)) {
    CntRecycledFolders += 1;
    WriteRunLog(LogNow() + QStringLiteral(": 移到資源回收筒 (成功)：") + folder);
  } else {
    WriteRunLog(LogNow() + QStringLiteral(": 移到資源回收筒 (失敗)：") + folder + kFolderInUse);
    CntFailedFiles += 1;
  }
  LastApiError = 0;
}

}  // namespace qv
