#include "engine/mirror_delete.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "engine/run_context.h"
#include "engine/run_pacing.h"
#include "logs/run_log.h"
#include "platform/folder_listing.h"
#include "platform/path_helpers.h"
#include "platform/posix_fs.h"
#include "platform/trash.h"
#include "util/name_codec.h"
#include "util/run_control.h"

namespace qv {

namespace {

const QString kFileInUse = QStringLiteral(" 請確認此檔案是否正在使用中...");
const QString kFolderInUse = QStringLiteral(" 請確認此資料夾是否正在使用中...");

// The source folder open as sourceFd is still in place, and the root path still names the
// root that was opened.
bool SourceStillThere(const RunContext& run, int sourceFd) {
  struct stat st;
  if (sys::StatFd(sourceFd, st) != 0 || st.st_nlink == 0) return false;
  if (run.mirror.root.isEmpty()) return true;
  struct stat root;
  return sys::StatPath(NameToBytes(run.mirror.root), true, root) == 0 &&
         sys::FileId{root.st_dev, root.st_ino} == run.mirror.rootId;
}

// Deletes a file or a link (never a link's target).
bool DeleteEntry(int dirFd, const QByteArray& name) { return sys::UnlinkAt(dirFd, name) == 0; }

// A link that cannot go to the trash (a volume without a usable trash) holds no data: it is
// deleted.
bool DeleteRefusedLink(int dirFd, const QByteArray& name, bool isLink) {
  return isLink && DeleteEntry(dirFd, name);
}

void DeleteTreeAt(RunContext& run, int parentFd, const QString& name, const QString& path,
                  const BackupJob& job);

// Removes one item that the source no longer has. file: a file or a link.
void RemoveMissing(RunContext& run, int dirFd, const FolderListing::Entry& e, const QString& folder,
                   const BackupJob& job) {
  const QByteArray name = NameToBytes(e.name);
  if (e.isFolder) {
    DeleteTreeAt(run, dirFd, e.name, folder + e.name, job);
  } else if (job.RecycleDeleted) {
    if (ApiRecycleAt(dirFd, name, folder + e.name)) {
      run.counts.CntRecycledFiles += 1;
      run.Log(LineTime() + QStringLiteral(": 移到資源回收筒 (成功)：") + e.name);
    } else if (DeleteRefusedLink(dirFd, name, e.isLink)) {
      run.counts.CntSyncDelFiles += 1;
      run.Log(LineTime() + QStringLiteral(": 刪除檔案 (成功)：") + e.name);
    } else {
      run.Log(LineTime() + QStringLiteral(": 移到資源回收筒 (失敗)：") + e.name + kFileInUse);
      run.counts.CntFailedFiles += 1;
    }
  } else if (DeleteEntry(dirFd, name)) {
    run.counts.CntSyncDelFiles += 1;
    run.Log(LineTime() + QStringLiteral(": 刪除檔案 (成功)：") + e.name);
  } else {
    run.Log(LineTime() + QStringLiteral(": 刪除檔案 (失敗)：") + e.name + kFileInUse);
    run.counts.CntFailedFiles += 1;
  }
}

// Removes the folder name of the open folder parentFd with all its content, depth first.
void DeleteTreeAt(RunContext& run, int parentFd, const QString& name, const QString& path,
                  const BackupJob& job) {
  if (run.Cancelled() || run.mirror.stopped) return;
  const QString folder = AddBackslash(path);
  const QByteArray nameBytes = NameToBytes(name);
  sys::Fd fd;
  if (sys::OpenFolderAt(parentFd, nameBytes, fd) != 0) return;
  const FolderListing content = ListFolderAt(fd.get(), ListOptions());
  if (content.error != 0) return;
  for (const FolderListing::Entry& e : content.entries) {
    if (run.Cancelled() || run.mirror.stopped) return;
    const QByteArray item = NameToBytes(e.name);
    if (e.isFolder) {
      DeleteTreeAt(run, fd.get(), e.name, folder + e.name, job);
    } else if (job.RecycleDeleted) {
      if (ApiRecycleAt(fd.get(), item, folder + e.name)) {
        run.counts.CntRecycledFiles += 1;
        run.counts.CntSrcFiles += 1;
      } else if (DeleteRefusedLink(fd.get(), item, e.isLink)) {
        run.counts.CntSyncDelFiles += 1;
        run.counts.CntSrcFiles += 1;
      } else {
        run.counts.CntFailedFiles += 1;
      }
    } else if (DeleteEntry(fd.get(), item)) {
      run.counts.CntSyncDelFiles += 1;
      run.counts.CntSrcFiles += 1;
    } else {
      run.counts.CntFailedFiles += 1;
    }
    PumpWhenDue();
  }
  if (run.Cancelled() || run.mirror.stopped) return;
  fd.Reset();
  if (!job.RecycleDeleted) {
    if (sys::RemoveFolderAt(parentFd, nameBytes) == 0) {
      run.Log(LineTime() + QStringLiteral(": 刪除目錄 (成功)：") + folder);
      run.counts.CntSyncDelFolders += 1;
    } else {
      run.Log(LineTime() + QStringLiteral(": 刪除目錄 (失敗)：") + folder + kFolderInUse);
      run.counts.CntFailedFiles += 1;
    }
  } else if (ApiRecycleAt(parentFd, nameBytes, folder)) {
    run.counts.CntRecycledFolders += 1;
    run.Log(LineTime() + QStringLiteral(": 移到資源回收筒 (成功)：") + folder);
  } else {
    run.Log(LineTime() + QStringLiteral(": 移到資源回收筒 (失敗)：") + folder + kFolderInUse);
    run.counts.CntFailedFiles += 1;
  }
}

}  // namespace

void RefuseMirrorFolder(RunContext& run, const QString& destinationFolder) {
  run.counts.CntFailedFiles += 1;
  run.Log(LineTime() + QStringLiteral(": 同步刪除 (失敗)：") + destinationFolder +
          QStringLiteral(" 無法確認來源資料夾的內容，未刪除任何項目..."));
}

void StopMirrorDeletions(RunContext& run, const QString& folder, const QString& reason) {
  if (run.mirror.stopped) return;
  run.mirror.stopped = true;
  run.counts.CntFailedFiles += 1;
  run.Log(LineTime() + QStringLiteral(": 同步刪除 (失敗)：") + folder + reason);
}

QString SourceChangedReason() {
  return QStringLiteral(" 來源資料夾在備份期間被更換或移除，本次備份不再刪除任何項目...");
}

QString SourceEmptyReason() {
  return QStringLiteral(" 來源資料夾是空的（可能是尚未掛載的磁碟），未刪除任何項目...");
}

void MirrorFolderAt(RunContext& run, int sourceFd, int destinationFd, const PathBlock& destination,
                    const BackupJob& job, bool top) {
  if (run.Cancelled() || run.mirror.stopped) return;
  const QString destinationFolder = AddBackslash(destination.RunPath);
  ListOptions options;
  options.sorted = false;
  const FolderListing extra = ListFolderAt(destinationFd, options);
  if (extra.error != 0 || extra.entries.empty()) return;
  const FolderListing have = ListFolderAt(sourceFd, options);
  if (have.error != 0) {
    RefuseMirrorFolder(run, destinationFolder);
    return;
  }
  if (top && have.entries.empty()) {
    StopMirrorDeletions(run, destinationFolder, SourceEmptyReason());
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
    const auto it = std::lower_bound(
        byName.begin(), byName.end(), e.name,
        [&](size_t i, const QString& name) { return sourceEntries[i].name < name; });
    return it != byName.end() && sourceEntries[*it].name == e.name &&
           sourceEntries[*it].isFolder == e.isFolder;
  };
  std::vector<FolderListing::Entry> missing;
  for (const FolderListing::Entry& e : extra.entries)
    if (!counterpart(e)) missing.push_back(e);
  if (missing.empty()) return;
  SortEntries(missing);

  // What the listing says no longer exists is removed only while the source folder is still
  // in place and the root still the root.
  if (!SourceStillThere(run, sourceFd)) {
    StopMirrorDeletions(run, destinationFolder, SourceChangedReason());
    return;
  }
  for (const FolderListing::Entry& e : missing) {
    if (run.Cancelled() || run.mirror.stopped) break;
    RemoveMissing(run, destinationFd, e, destinationFolder, job);
    PumpWhenDue();
  }
}

}  // namespace qv
