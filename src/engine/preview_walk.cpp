#include "engine/preview_walk.h"

#include <sys/stat.h>

#include <cerrno>

#include "engine/mirror_count.h"
#include "engine/same_file.h"
#include "engine/walk_support.h"
#include "model/backup_job.h"
#include "platform/file_api.h"
#include "platform/file_search.h"
#include "platform/folder_listing.h"
#include "platform/path_helpers.h"
#include "platform/posix_fs.h"
#include "rules/exclusion_match.h"
#include "util/locale_text.h"
#include "util/name_codec.h"
#include "util/run_control.h"
#include "util/size_text.h"

namespace qv {

namespace {

class PreviewWalk {
 public:
  PreviewWalk(const BackupJob& job, const ExclusionRules* exclusions, const CancelFlag* cancel,
              std::vector<SelectedFile>* selected = nullptr)
      : job_(job), exclusions_(exclusions), cancel_(cancel), selected_(selected) {
    if (job.LimitSize && job.SizeLimitKB >= 0) sizeLimit_ = qint64(job.SizeLimitKB) * 1024;
  }

  BackupPreview Run() {
    if (job_.Compressed) return Compressed();
    sys::Fd source;
    const QString sourcePath = AddBackslash(job_.Source.RunPath);
    if (sys::OpenFolderPath(sourcePath, true, source) != 0) {
      out_.failures += 1;
      out_.lines << QStringLiteral("無法讀取來源資料夾：") + sourcePath;
      return out_;
    }
    sys::Fd destination;
    sys::OpenFolderPath(AddBackslash(job_.Destination.RunPath), true, destination);
    Folder(source.get(), destination.valid() ? destination.get() : -1, sourcePath,
           AddBackslash(job_.Destination.RunPath), true);
    return out_;
  }

 private:
  // The files the archive would take: the job's file types over the whole source, the size
  // limit, never a fifo, socket or device.
  BackupPreview Compressed() {
    QStringList files;
    QStringList special;
    ListFiles(AddBackslash(job_.Source.RunPath), true, files, job_.FileTypes, job_.SkipFileTypes,
              &special);
    for (const QString& file : files) {
      const qint64 size = ApiFileSize(file);
      if (sizeLimit_ >= 0 && size > sizeLimit_) {
        out_.excludedFiles += 1;
        out_.lines << QStringLiteral("排除檔案（超過大小限制）：") + file;
        continue;
      }
      out_.copyFiles += 1;
      out_.copyBytes += qMax<qint64>(0, size);
      out_.lines << QStringLiteral("壓縮：") + file;
    }
    for (const QString& file : special) {
      out_.failures += 1;
      out_.lines << QStringLiteral("無法壓縮：") + file;
    }
    return out_;
  }

  bool Stopped() const { return cancel_ != nullptr && *cancel_; }

  // What a mirror run removes in this destination folder: the items no source entry of the
  // same name and kind stands for (none where the source root is empty: the run refuses).
  void Removals(int sourceFd, int destinationFd, const QString& destinationPath, bool top) {
    ListOptions plain;
    const FolderListing source = ListFolderAt(sourceFd, plain);
    const FolderListing destination = ListFolderAt(destinationFd, plain);
    if (source.error != 0 || destination.error != 0) return;
    if (top && source.entries.empty() && !destination.entries.empty()) {
      out_.lines << QStringLiteral("不刪除（來源資料夾是空的）：") + destinationPath;
      return;
    }
    for (const FolderListing::Entry& e : WithoutCounterpart(source, destination)) {
      if (!e.isFolder) {
        out_.deleteFiles += 1;
        out_.lines << QStringLiteral("刪除檔案：") + destinationPath + e.name;
        continue;
      }
      qint64 files = 0;
      sys::Fd sub;
      if (sys::OpenFolderAt(destinationFd, NameToBytes(e.name), sub) == 0)
        files = FilesBelow(sub.get(), &out_.deleteFolders);
      out_.deleteFiles += files;
      out_.deleteFolders += 1;
      out_.lines << QStringLiteral("刪除目錄：") + AddBackslash(destinationPath + e.name) +
                        QStringLiteral("（%1 個檔案）").arg(GroupedInteger(files));
    }
  }

  void File(const FileSearchRec& r, int destinationFd, const QString& destinationPath) {
    const QString& path = r.FullPath;
    if (exclusions_ != nullptr && IsExcludedFile(*exclusions_, path)) {
      out_.excludedFiles += 1;
      out_.lines << QStringLiteral("排除檔案：") + path;
      return;
    }
    FileSearchRec source;
    LookUpEntryAt(r.FolderFd, r.Name, path, r.Folder, r.Kind, source);
    if (source.Error && source.ErrorCode == ENOENT) return;
    if (selected_ != nullptr) {
      if (!source.IsSpecial && !(sizeLimit_ >= 0 && source.Size > sizeLimit_))
        selected_->push_back({path, destinationPath + r.Name});
      return;
    }
    if (source.IsSpecial) {
      out_.excludedFiles += 1;
      out_.lines << QStringLiteral("略過特殊檔案：") + path;
      return;
    }
    FileSearchRec destination;
    if (destinationFd >= 0)
      LookUpEntryAt(destinationFd, r.Name, destinationPath + r.Name, destinationPath,
                    job_.Destination.Kind, destination);
    if (destination.Found && IsSameFile(source, destination, job_.ChangedOnly)) {
      out_.unchangedFiles += 1;
      return;
    }
    if (sizeLimit_ >= 0 && source.Size > sizeLimit_) {
      out_.excludedFiles += 1;
      out_.lines << QStringLiteral("排除檔案（超過大小限制）：") + path;
      return;
    }
    const qint64 size = source.IsLink ? 0 : qMax<qint64>(0, source.Size);
    if (source.IsSpecial || source.Error || (destination.Found && destination.IsFolder)) {
      out_.failures += 1;
      out_.lines << QStringLiteral("無法備份：") + path;
    } else if (destination.Found) {
      out_.replaceFiles += 1;
      out_.replaceBytes += size;
      out_.lines << QStringLiteral("取代：") + path;
    } else {
      out_.copyFiles += 1;
      out_.copyBytes += size;
      out_.lines << QStringLiteral("複製：") + path;
    }
  }

  void Folder(int sourceFd, int destinationFd, const QString& sourcePath,
              const QString& destinationPath, bool top) {
    if (Stopped()) return;
    if (exclusions_ != nullptr && IsExcludedFolder(*exclusions_, sourcePath)) {
      out_.excludedFolders += 1;
      out_.lines << QStringLiteral("排除資料夾：") + sourcePath;
      return;
    }
    if (job_.Mirror && destinationFd >= 0 && selected_ == nullptr)
      Removals(sourceFd, destinationFd, destinationPath, top);

    const FileTypeChoice choice(job_);
    QStringList subfolders;
    FileSearchRec r;
    r.TypesOnly = true;
    SearchFirstAt(r, sourceFd, sourcePath, choice.patterns);
    if (r.Error && !(r.ErrorCode == ENOENT && !choice.exclude)) {
      out_.failures += 1;
      out_.lines << QStringLiteral("無法讀取資料夾：") + sourcePath;
    }
    while (r.Found && !Stopped()) {
      if (r.IsFolder) {
        if (choice.everyName) subfolders << r.Name;
      } else if (!choice.LeavesOut(r.Name)) {
        File(r, destinationFd, destinationPath);
      }
      SearchNext(r);
    }
    SearchClose(r);
    if (!job_.SubFolders || Stopped()) return;
    if (!choice.everyName) {
      ListOptions options;
      options.foldersOnly = true;
      for (const FolderListing::Entry& e : ListFolderAt(sourceFd, options).entries)
        subfolders << e.name;
    }
    for (const QString& name : subfolders) {
      sys::Fd source;
      if (sys::OpenFolderAt(sourceFd, NameToBytes(name), source) != 0) {
        out_.failures += 1;
        out_.lines << QStringLiteral("無法讀取資料夾：") + AddBackslash(sourcePath + name);
        continue;
      }
      sys::Fd destination;
      if (destinationFd >= 0) sys::OpenFolderAt(destinationFd, NameToBytes(name), destination);
      Folder(source.get(), destination.valid() ? destination.get() : -1,
             AddBackslash(sourcePath + name), AddBackslash(destinationPath + name), false);
    }
  }

  const BackupJob& job_;
  const ExclusionRules* exclusions_;
  const CancelFlag* cancel_;
  std::vector<SelectedFile>* selected_;
  qint64 sizeLimit_ = -1;
  BackupPreview out_;
};

}  // namespace

QStringList BackupPreview::Summary() const {
  const auto bytes = [](qint64 n) {
    return FormatFileSize(static_cast<quint64>(qMax<qint64>(0, n)), 1);
  };
  QStringList s;
  s << QStringLiteral("將複製的檔案：%1 個（%2）").arg(GroupedInteger(copyFiles), bytes(copyBytes));
  s << QStringLiteral("將取代的檔案：%1 個（%2）")
           .arg(GroupedInteger(replaceFiles), bytes(replaceBytes));
  s << QStringLiteral("未變更的檔案：%1 個").arg(GroupedInteger(unchangedFiles));
  s << QStringLiteral("排除的檔案：%1 個，排除的資料夾：%2 個")
           .arg(GroupedInteger(excludedFiles), GroupedInteger(excludedFolders));
  s << QStringLiteral("將刪除的檔案：%1 個，將刪除的資料夾：%2 個")
           .arg(GroupedInteger(deleteFiles), GroupedInteger(deleteFolders));
  if (failures > 0) s << QStringLiteral("無法處理的項目：%1 個").arg(GroupedInteger(failures));
  return s;
}

BackupPreview PreviewBackup(const BackupJob& job, const ExclusionRules* exclusions,
                            const CancelFlag* cancel) {
  return PreviewWalk(job, exclusions, cancel).Run();
}

std::vector<SelectedFile> SelectedFiles(const BackupJob& job, const ExclusionRules* exclusions,
                                        const QString& destinationRoot, const CancelFlag* cancel) {
  std::vector<SelectedFile> selected;
  BackupJob walked = job;
  walked.Compressed = false;
  walked.Mirror = false;
  walked.Destination.RunPath = destinationRoot;
  PreviewWalk(walked, exclusions, cancel, &selected).Run();
  return selected;
}

}  // namespace qv
