#include "engine/restore.h"

#include <sys/stat.h>

#include <cerrno>
#include <iterator>

#include "engine/ensure_folder.h"
#include "engine/file_copier.h"
#include "engine/run_context.h"
#include "engine/run_pacing.h"
#include "engine/same_file.h"
#include "engine/unfinished_runs.h"
#include "engine/walk_support.h"
#include "logs/log_index.h"
#include "logs/run_log.h"
#include "paths/date_tags.h"
#include "platform/data_folder.h"
#include "platform/file_api.h"
#include "platform/file_search.h"
#include "platform/folder_listing.h"
#include "platform/path_helpers.h"
#include "platform/posix_fs.h"
#include "platform/process_priority.h"
#include "util/locale_text.h"
#include "util/name_codec.h"
#include "util/progress_sink.h"
#include "util/prompter.h"
#include "util/run_control.h"
#include "util/size_text.h"

namespace qv {

namespace {

// The backup folder being walked lies inside the restore target.
bool IsInsideTarget(const RunContext& run, const QString& from, const BackupJob& job, bool top) {
  const QString target = AddBackslash(job.Destination.RunPath);
  if (from.size() >= target.size() && from.startsWith(target)) return true;
  if (top) return ResolvesInside(from, target);
  if (!run.destination.known) return false;
  dev_t dev;
  ino_t ino;
  return FolderIdentity(from, false, dev, ino) && dev == run.destination.dev &&
         ino == run.destination.ino;
}

// One file of the restore. toPath may be null: it is then the folder and the name, built only
// when needed. folderFd, when not -1, is the open target folder, in which the name is looked
// up.
void RestoreFile(RunContext& run, const FileSearchRec& from, const QString* toPath,
                 const QString& toFolder, qint32 toKind, int folderFd, bool compare) {
  if (run.Cancelled()) return;
  run.counts.CntSrcFiles += 1;
  FileSearchRec& to = TargetRecord();
  if (from.Error) {
    to = FileSearchRec();
  } else if (folderFd >= 0) {
    LookUpEntryAt(folderFd, from.Name, QString(), toFolder, toKind, to);
  } else {
    LookUpEntry(toPath != nullptr ? *toPath : toFolder + from.Name, toFolder, toKind, to);
  }
  ProgressSink& sink = Progress();
  sink.ClearStrips();
  const QString& path = from.FullPath;
  if (IsSameFile(from, to, compare)) {
    RecordUnchangedFile(run, from, path, toFolder, sink);
    return;
  }
  to.FullPath = toPath != nullptr ? *toPath : toFolder + from.Name;
  RecordCopyOutcome(run, ApiCopyFile(from, to, false, &sink, run.cancel), CopyAction::Restore,
                    path);
}

}  // namespace

namespace {

// The open folders of the level above, from which a subfolder is opened by name.
struct RestoreLevel {
  int fromFd;
  int toFd;
  const QString* name;
};

// Opens the backup folder and the target folder (made when missing) of one level.
bool OpenRestoreFolders(RunContext& run, PathBlock& from, PathBlock& to, const RestoreLevel* parent,
                        sys::Fd& fromFd, sys::Fd& toFd) {
  const int err = parent == nullptr
                      ? sys::OpenFolderPath(from.RunPath, true, fromFd)
                      : sys::OpenFolderAt(parent->fromFd, NameToBytes(*parent->name), fromFd);
  if (err != 0) return false;
  if (parent == nullptr) {
    // The job's own source folder: its path is the user's, links in it are followed.
    if (!EnsureFolder(run.counts, to.RunPath, FolderAttributesFor(from.RunPath))) return false;
    if (sys::OpenFolderPath(to.RunPath, true, toFd) != 0) return false;
    run.destination.known =
        FolderIdentity(to.RunPath, true, run.destination.dev, run.destination.ino);
    return true;
  }
  return EnsureFolderAt(run.counts, parent->toFd, NameToBytes(*parent->name),
                        FolderModeFor(fromFd.get()), toFd) == 0;
}

bool FilesOfFolder(RunContext& run, int fromFd, int toFd, PathBlock& from, PathBlock& to) {
  FileSearchRec r;
  SearchFirstAt(r, fromFd, from.RunPath, QStringLiteral("*.*"));
  if (r.Error) {
    MsgBeep(kBeepInformation);
    run.counts.CntFailedFiles += 1;
    SearchClose(r);
    return false;
  }
  while (r.Found) {
    if (run.Cancelled()) {
      SearchClose(r);
      return false;
    }
    if (!r.IsFolder && (run.settings.restoreMode == 0 || run.settings.restoreMode == 1))
      RestoreFile(run, r, nullptr, to.RunPath, to.Kind, toFd, run.settings.restoreMode == 1);
    SearchNext(r);
  }
  SearchClose(r);
  return true;
}

void RestoreFolder(RunContext& run, PathBlock& from, PathBlock& to, BackupJob& job,
                   const RestoreLevel* parent) {
  if (run.Cancelled()) return;
  from.RunPath = AddBackslash(from.RunPath);
  to.RunPath = AddBackslash(to.RunPath);
  const bool top = parent == nullptr;
  if (top) run.destination.known = false;
  // A backup that lies inside the source is not restored into itself.
  if (IsInsideTarget(run, from.RunPath, job, top)) {
    MsgBeep(kBeepInformation);
    return;
  }
  if (run.Cancelled()) return;
  sys::Fd fromFd, toFd;
  if (!OpenRestoreFolders(run, from, to, parent, fromFd, toFd)) {
    run.counts.CntFailedFiles += 1;
    return;
  }
  struct stat self;
  if (!top && run.destination.known && sys::StatFd(fromFd.get(), self) == 0 &&
      self.st_dev == run.destination.dev && self.st_ino == run.destination.ino)
    return;
  if (!FilesOfFolder(run, fromFd.get(), toFd.get(), from, to) || run.Cancelled() || !job.SubFolders)
    return;

  ListOptions options;
  options.foldersOnly = true;
  const FolderListing listing = ListFolderAt(fromFd.get(), options);
  for (const FolderListing::Entry& e : listing.entries) {
    PumpWhenDue();
    if (run.Cancelled()) break;
    PathBlock childFrom = from;
    childFrom.RunPath = from.RunPath + e.name;
    PathBlock childTo = to;
    childTo.RunPath = to.RunPath + e.name;
    const RestoreLevel level{fromFd.get(), toFd.get(), &e.name};
    RestoreFolder(run, childFrom, childTo, job, &level);
  }
}

}  // namespace

void ResFolder(RunContext& run, PathBlock& from, PathBlock& to, BackupJob& job) {
  RestoreFolder(run, from, to, job, nullptr);
}

bool ResFolderFiles(RunContext& run, PathBlock& from, PathBlock& to, BackupJob& job) {
  if (run.Cancelled()) return false;
  from.RunPath = AddBackslash(from.RunPath);
  to.RunPath = AddBackslash(to.RunPath);
  (void)job;
  sys::Fd fromFd, toFd;
  if (!OpenRestoreFolders(run, from, to, nullptr, fromFd, toFd)) {
    run.counts.CntFailedFiles += 1;
    return false;
  }
  return FilesOfFolder(run, fromFd.get(), toFd.get(), from, to);
}

void ResFile(RunContext& run, const QString& fromPath, const QString& toPath, bool compare) {
  if (run.Cancelled()) return;
  ResFile(run, ApiFileInfo(fromPath), toPath, GetParentFolder(toPath), PathKindOf(toPath), compare);
}

void ResFile(RunContext& run, const FileSearchRec& from, const QString& toPath,
             const QString& toFolder, qint32 toKind, bool compare) {
  RestoreFile(run, from, &toPath, toFolder, toKind, -1, compare);
}

}  // namespace qv
