#include "engine/folder_walker.h"

#include <cerrno>

#include "engine/ensure_folder.h"
#include "engine/file_copier.h"
#include "engine/folder_listing.h"
#include "engine/mirror_delete.h"
#include "engine/run_counters.h"
#include "engine/run_pacing.h"
#include "engine/run_settings.h"
#include "engine/same_file.h"
#include "engine/walk_support.h"
#include "logs/run_log.h"
#include "rules/exclusion_match.h"
#include "util/error_text.h"
#include "util/file_api.h"
#include "util/file_search.h"
#include "util/path_helpers.h"
#include "util/patterns.h"
#include "util/progress_sink.h"
#include "util/run_flags.h"

namespace qv {

namespace {

// The run's destination folder as it is on disk, to recognise it under another spelling.
struct DestinationIdentity {
  bool known = false;
  dev_t dev = 0;
  ino_t ino = 0;
};
DestinationIdentity g_destination;

void NoteDestination(const BackupJob& job) {
  g_destination.known =
      FolderIdentity(job.Destination.RunPath, true, g_destination.dev, g_destination.ino);
}

bool IsBlank(const QString& text) { return text.trimmed().isEmpty(); }

// The decision and copy for one file. destinationPath may be null: it is then the folder and
// the source's name, built only when needed. folderFd, when not -1, is the open destination
// folder, in which the name is looked up.
void DecideFile(const FileSearchRec& source, const QString* destinationPath,
                const QString& destinationFolder, qint32 destinationKind, int folderFd,
                bool changedOnly) {
  if (CancelBackup) return;
  CntSrcFiles += 1;
  const QString& path = source.FullPath;
  if (IsExcludedFile(path)) {
    WriteRunLog(LineTime() + QStringLiteral(": 排除檔案 (成功)：") + path);
    CntExcFiles += 1;
    return;
  }
  FileSearchRec& destination = TargetRecord();
  if (source.Error) {
    destination = FileSearchRec();
  } else if (folderFd >= 0) {
    LookUpEntryAt(folderFd, source.Name, QString(), destinationFolder, destinationKind,
                  destination);
  } else {
    LookUpEntry(destinationPath != nullptr ? *destinationPath : destinationFolder + source.Name,
                destinationFolder, destinationKind, destination);
  }

  ProgressSink& sink = Progress();
  sink.ClearStrips();
  if (IsSameFile(source, destination, changedOnly)) {
    sink.FileProgressToMaximum();
    RecordUnchangedFile(source, path, destinationFolder, sink);
    return;
  }
  // A file above the size limit is left out like an excluded file.
  const qint64 limit = RunSizeLimitBytes();
  if (limit >= 0 && source.Size > limit) {
    WriteRunLog(LineTime() + QStringLiteral(": 排除檔案 (成功)：") + path);
    CntExcFiles += 1;
    return;
  }

  destination.FullPath =
      destinationPath != nullptr ? *destinationPath : destinationFolder + source.Name;
  RecordCopyOutcome(ApiCopyFile(source, destination, false, &sink), CopyAction::Backup, path);
}

}  // namespace

bool IsInsideDestination(const QString& folder, const BackupJob& job) {
  const QString& destination = job.Destination.RunPath;
  if (!destination.isEmpty() && folder.size() >= destination.size() &&
      folder.startsWith(AddBackslash(destination)))
    return true;
  if (!g_destination.known) return false;
  dev_t dev;
  ino_t ino;
  return FolderIdentity(folder, false, dev, ino) && dev == g_destination.dev &&
         ino == g_destination.ino;
}

namespace {

// The subfolders a files pass met, with their identity when the run mirrors.
struct Subfolder {
  QString name;
  FolderId id;
};

// BakFolderFiles. When every name of the folder is searched, its subfolders are collected
// into subfolders (when given) and complete is set, so that they need no second listing.
bool FilesPass(PathBlock& source, PathBlock& destination, BackupJob& job,
               std::vector<Subfolder>* subfolders, bool* complete) {
  if (CancelBackup) return false;
  source.RunPath = AddBackslash(source.RunPath);
  destination.RunPath = AddBackslash(destination.RunPath);
  const bool top = &destination == &job.Destination;

  const quint32 attributes = FolderAttributesFor(source.RunPath);
  if ((!top && !ClearLinkInTheWay(destination.RunPath)) ||
      !EnsureFolder(destination.RunPath, attributes)) {
    CntFailedFiles += 1;
    WriteRunLog(LineTime() + QStringLiteral(": 建立目錄 (失敗)：") + destination.RunPath +
                QStringLiteral(" 該資料夾有可能是非正體中文..."));
    return false;
  }
  if (top) NoteDestination(job);

  // Exclude mode lists every name and leaves out the matching files; include mode lets the
  // search select them. A blank pattern list leaves nothing out and takes every file.
  const bool exclude = job.SkipFileTypes;
  const bool filter = exclude && !IsBlank(job.FileTypes);
  const QString patterns =
      exclude || IsBlank(job.FileTypes) ? QStringLiteral("*.*") : job.FileTypes;
  const bool everyName = patterns == QStringLiteral("*.*");
  const FolderHandle folder(destination.RunPath, top);
  FileSearchRec r;
  SearchFirst(r, source.RunPath, patterns);
  if (r.Error) {
    // In include mode a folder without a matching file is an empty folder.
    const bool empty = !exclude && r.ErrorCode == ENOENT && FolderExists(source.RunPath);
    SearchClose(r);
    if (empty) {
      LastApiError = 0;
      if (complete != nullptr) *complete = false;
      return true;
    }
    CntFailedFiles += 1;
    return false;
  }
  while (r.Found) {
    if (CancelBackup) {
      SearchClose(r);
      return false;
    }
    if (r.IsFolder) {
      if (subfolders != nullptr && everyName) {
        Subfolder sub{r.Name, {}};
        if (job.Mirror) FolderIdentity(r.FullPath, false, sub.id.dev, sub.id.ino);
        subfolders->push_back(std::move(sub));
      }
    } else if (!(filter && MatchPatterns(r.Name, job.FileTypes))) {
      DecideFile(r, nullptr, destination.RunPath, destination.Kind, folder.fd(),
                 job.ChangedOnly);
    }
    SearchNext(r);
  }
  SearchClose(r);
  if (complete != nullptr) *complete = everyName;
  return true;
}


void WalkFolder(PathBlock& source, PathBlock& destination, BackupJob& job,
                const FolderId* expected) {
  CntSrcFolders += 1;
  if (CancelBackup) return;
  source.RunPath = AddBackslash(source.RunPath);
  destination.RunPath = AddBackslash(destination.RunPath);
  const bool top = &source == &job.Source;
  if (top) NoteDestination(job);

  if (IsExcludedFolder(source.RunPath)) {
    WriteRunLog(LineTime() + QStringLiteral("排除資料夾 (成功)：") + source.RunPath);
    CntExcFolders += 1;
    return;
  }
  // The destination is never copied into itself, and a source inside it is not walked.
  if (IsInsideDestination(source.RunPath, job) ||
      (top && ResolvesInside(job.Source.RunPath, job.Destination.RunPath)))
    return;

  if (job.Mirror) MirrorFolder(source, destination, job, expected);
  if (CancelBackup) return;
  std::vector<Subfolder> subfolders;
  bool complete = false;
  if (!FilesPass(source, destination, job, &subfolders, &complete) || CancelBackup ||
      !job.SubFolders)
    return;
  if (!complete) {
    // The files were searched by pattern: the subfolders need a listing of their own.
    ListOptions options;
    options.followLink = top;
    options.foldersOnly = true;
    options.withIdentity = job.Mirror;
    const FolderListing listing = ListFolder(source.RunPath, options);
    for (const FolderListing::Entry& e : listing.entries)
      subfolders.push_back({e.name, {e.dev, e.ino}});
  }
  for (const Subfolder& sub : subfolders) {
    PumpWhenDue();
    if (CancelBackup) break;
    PathBlock childSource = source;
    childSource.RunPath = source.RunPath + sub.name;
    PathBlock childDestination = destination;
    childDestination.RunPath = destination.RunPath + sub.name;
    WalkFolder(childSource, childDestination, job, job.Mirror ? &sub.id : nullptr);
  }
  LastApiError = 0;
}

}  // namespace

void BakFolder(PathBlock& source, PathBlock& destination, BackupJob& job) {
  WalkFolder(source, destination, job, nullptr);
}

bool BakFolderFiles(PathBlock& source, PathBlock& destination, BackupJob& job) {
  return FilesPass(source, destination, job, nullptr, nullptr);
}

void BakFile(const QString& sourcePath, const QString& destinationPath, bool changedOnly) {
  if (CancelBackup) return;
  BakFile(ApiFileInfo(sourcePath), destinationPath, GetParentFolder(destinationPath),
          PathKindOf(destinationPath), changedOnly);
}

void BakFile(const FileSearchRec& source, const QString& destinationPath,
             const QString& destinationFolder, qint32 destinationKind, bool changedOnly) {
  DecideFile(source, &destinationPath, destinationFolder, destinationKind, -1, changedOnly);
}

}  // namespace qv
