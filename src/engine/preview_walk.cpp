/*
 * Works out what a backup job would do without doing it, by two separate routes. The preview of a
 * file-by-file job runs the ordinary folder walk with run.preview pointing at a result record,
 * then fills in the remaining totals from the run's counters; a compressed job has its files
 * listed and measured instead. The selection route is a recursive walk of its own over open source
 * folders, which pairs each file it takes with a destination path built purely as text.
 */
#include "engine/preview_walk.h"

#include <cerrno>

#include "engine/folder_walker.h"
#include "engine/run_context.h"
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

// The files a compressed job's archive would take: the job's file types over the whole
// source, the size limit, never a fifo, socket or device.
BackupPreview CompressedPreview(const BackupJob& job, qint64 sizeLimit) {
  BackupPreview out;
  QStringList files;
  QStringList special;
  ListFiles(AddBackslash(job.Source.RunPath), true, files, job.FileTypes, job.SkipFileTypes,
            &special);
  for (const QString& file : files) {
    const qint64 size = *ApiFileSize(file);
    // A negative limit means none, and a file of exactly the limit is still taken.
    if (sizeLimit >= 0 && size > sizeLimit) {
      out.excludedFiles += 1;
      out.lines << QStringLiteral("排除檔案（超過大小限制）：") + file;
      continue;
    }
    out.copyFiles += 1;
    // A negative size adds nothing to the total, though the file still counts as one to copy.
    out.copyBytes += qMax<qint64>(0, size);
    out.lines << QStringLiteral("壓縮：") + file;
  }
  for (const QString& file : special) {
    out.failures += 1;
    out.lines << QStringLiteral("無法壓縮：") + file;
  }
  return out;
}

// The files a run of a job takes, whatever the destination holds (the same exclusions, file
// types and size limit), reading the source only.
class SelectionWalk {
 public:
  SelectionWalk(const BackupJob& job, const ExclusionRules* exclusions, const CancelFlag* cancel,
                std::vector<SelectedFile>& selected)
      : job_(job), exclusions_(exclusions), cancel_(cancel), selected_(selected) {
    // Widened before multiplying, so the product is computed in 64 bits: 3 KB gives 3072, which
    // lets a file of 3072 bytes through and leaves out one of 3073. A limit of 0 admits only empty
    // files; -1 stays when the job sets no limit.
    if (job.LimitSize && job.SizeLimitKB >= 0) sizeLimit_ = qint64(job.SizeLimitKB) * 1024;
  }

  // A source root that cannot be opened leaves the selection empty and reports nothing.
  void Run() {
    sys::Fd source;
    const QString sourcePath = AddBackslash(job_.Source.RunPath);
    if (sys::OpenFolderPath(sourcePath, true, source) != 0) return;
    Folder(source.get(), sourcePath, AddBackslash(job_.Destination.RunPath));
  }

 private:
  bool Stopped() const { return cancel_ != nullptr && *cancel_; }

  void File(const FileSearchRec& r, const QString& destinationPath) {
    const QString& path = r.FullPath;
    // Needs only the path, so an excluded file is never looked up.
    if (exclusions_ != nullptr && IsExcludedFile(*exclusions_, path)) return;
    FileSearchRec source;
    // The search delivers names and types only; size and special kind come from this lookup. A
    // file that vanished since the listing is dropped.
    LookUpEntryAt(r.FolderFd, r.Name, path, r.Folder, r.Kind, source);
    if (source.Error == ENOENT) return;
    if (!source.IsSpecial && !(sizeLimit_ >= 0 && source.Size > sizeLimit_))
      selected_.push_back({path, destinationPath + r.Name});
  }

  void Folder(int sourceFd, const QString& sourcePath, const QString& destinationPath) {
    if (Stopped()) return;
    if (exclusions_ != nullptr && IsExcludedFolder(*exclusions_, sourcePath)) return;
    const FileTypeChoice choice(job_);
    QStringList subfolders;
    FileSearchRec r;
    r.TypesOnly = true;
    SearchFirstAt(r, sourceFd, sourcePath, choice.patterns);
    while (r.Found && !Stopped()) {
      if (r.IsFolder) {
        // Folder names met here are complete only when the patterns match every name; otherwise
        // they are gathered by a separate listing below.
        if (choice.everyName) subfolders << r.Name;
      } else if (!choice.LeavesOut(r.Name)) {
        File(r, destinationPath);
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
    // Descends only after the search is closed, while sourceFd stays open because each subfolder
    // is opened relative to it. One that fails to open is skipped and its siblings go on.
    for (const QString& name : subfolders) {
      sys::Fd source;
      if (sys::OpenFolderAt(sourceFd, NameToBytes(name), source) != 0) continue;
      Folder(source.get(), AddBackslash(sourcePath + name), AddBackslash(destinationPath + name));
    }
  }

  const BackupJob& job_;
  const ExclusionRules* exclusions_;
  const CancelFlag* cancel_;
  std::vector<SelectedFile>& selected_;
  qint64 sizeLimit_ = -1;
};

}  // namespace

QStringList BackupPreview::Summary() const {
  // Clamped before the unsigned conversion, where -1 would turn into 18446744073709551615.
  const auto bytes = [](qint64 n) {
    return FormatFileSize(static_cast<quint64>(qMax<qint64>(0, n)), 1);
  };
  QStringList s;
  s << QStringLiteral("將複製的檔案：%1 個（%2）").arg(GroupedInteger(copyFiles), bytes(copyBytes));
  s << QStringLiteral("將取代的檔案：%1 個（%2）")
           .arg(GroupedInteger(replaceFiles), bytes(replaceBytes));
  s << QStringLiteral("未變更的檔案：%1 個").arg(GroupedInteger(unchangedFiles));
  if (linkFiles > 0) s << QStringLiteral("連結未變更的檔案：%1 個").arg(GroupedInteger(linkFiles));
  s << QStringLiteral("排除的檔案：%1 個，排除的資料夾：%2 個")
           .arg(GroupedInteger(excludedFiles), GroupedInteger(excludedFolders));
  s << QStringLiteral("將刪除的檔案：%1 個，將刪除的資料夾：%2 個")
           .arg(GroupedInteger(deleteFiles), GroupedInteger(deleteFolders));
  if (failures > 0) s << QStringLiteral("無法處理的項目：%1 個").arg(GroupedInteger(failures));
  return s;
}

// A compressed job returns before run.preview is set and leaves the run's counters alone.
BackupPreview PreviewWalk(RunContext& run, const BackupJob& job) {
  if (job.Compressed) return CompressedPreview(job, run.settings.sizeLimitBytes);
  BackupPreview out;
  BackupJob walked = job;
  // This pointer is what makes the mirror step tell its removals instead of making them. It refers
  // to a local, so it must be cleared before returning.
  run.preview = &out;
  BakFolder(run, walked.Source, walked.Destination, walked);
  run.preview = nullptr;
  // These totals are copied, not added up, so run should come in with zero counters or earlier
  // work shows up in the preview. A mirror whose deletions were stopped appears here as one
  // failure.
  const RunCounts& counts = run.counts;
  out.unchangedFiles = counts.CntExistFiles;
  out.excludedFiles = counts.CntExcFiles;
  out.excludedFolders = counts.CntExcFolders;
  out.failures = counts.CntFailedFiles;
  return out;
}

BackupPreview PreviewBackup(const BackupJob& job, const ExclusionRules* exclusions,
                            const CancelFlag* cancel, int workers) {
  RunContext run;
  run.settings = RunSettings::Of(job);
  // Must follow the line above, which replaces the settings as a whole.
  run.settings.workers = workers;
  run.exclusions = exclusions;
  run.cancel = cancel;
  return PreviewWalk(run, job);
}

// With source /a and destinationRoot /b, the file /a/x/f is paired with /b/x/f. A cancelled walk
// returns the files found so far.
std::vector<SelectedFile> SelectedFiles(const BackupJob& job, const ExclusionRules* exclusions,
                                        const QString& destinationRoot, const CancelFlag* cancel) {
  std::vector<SelectedFile> selected;
  BackupJob walked = job;
  walked.Destination.RunPath = destinationRoot;
  SelectionWalk(walked, exclusions, cancel, selected).Run();
  return selected;
}

}  // namespace qv
