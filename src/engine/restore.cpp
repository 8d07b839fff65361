#include "engine/restore.h"

#include <cerrno>
#include <iterator>
#include <memory>

#include "engine/ensure_folder.h"
#include "engine/file_copier.h"
#include "engine/file_decision.h"
#include "engine/files_in_flight.h"
#include "engine/run_context.h"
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
  const SysResult<FileId> id = FolderIdentity(from, false);
  return id.ok() && *id == run.destination.id;
}

// Takes up one file of the restore. folders: the open folders of its folder (none: a file
// given by its paths, looked up by path).
void TakeRestoreFile(RunContext& run, FilesInFlight& flight, const FileSearchRec& from,
                     const QString* toPath, const QString& toFolder, qint32 toKind,
                     std::shared_ptr<const OpenFolders> folders, bool compare) {
  if (run.Cancelled()) return;
  auto task = NewFileTask(flight.SpareTask(), from, std::move(folders), toPath, toFolder, toKind);
  task->action = CopyAction::Restore;
  task->changedOnly = compare;
  flight.Take(std::move(task));
}

}  // namespace

namespace {

// The open folders of the level above, from which a subfolder is opened by name.
struct RestoreLevel {
  // Everything here is borrowed from the caller's level, which must keep its folders and listing
  // alive until the recursive call returns.
  int fromFd;
  int toFd;
  const QString* name;
};

// Opens the backup folder and the target folder (made when missing) of one level.
bool OpenRestoreFolders(RunContext& run, PathBlock& from, PathBlock& to, const RestoreLevel* parent,
                        OpenFolders& folders) {
  sys::Fd& fromFd = folders.source;
  sys::Fd& toFd = folders.destination;
  const SysError err = parent == nullptr
                           ? sys::OpenFolderPath(from.RunPath, true, fromFd)
                           : sys::OpenFolderAt(parent->fromFd, NameToBytes(*parent->name), fromFd);
  if (err) return false;
  if (parent == nullptr) {
    // The job's own source folder: its path is the user's, links in it are followed.
    if (EnsureFolder(run.counts, to.RunPath, FolderAttributesFor(from.RunPath))) return false;
    if (sys::OpenFolderPath(to.RunPath, true, toFd) != 0) return false;
    const SysResult<FileId> id = FolderIdentity(to.RunPath, true);
    run.destination.known = id.ok();
    run.destination.id = id.value();
    return true;
  }
  return EnsureFolderAt(run.counts, parent->toFd, NameToBytes(*parent->name),
                        FolderModeFor(fromFd.get()), toFd) == 0;
}

bool FilesOfFolder(RunContext& run, FilesInFlight& flight,
                   const std::shared_ptr<const OpenFolders>& folders, PathBlock& from,
                   PathBlock& to) {
  // The names and types are listed here; each file is looked at by the one who decides it.
  FileSearchRec r;
  r.TypesOnly = true;
  SearchFirstAt(r, folders->source.get(), from.RunPath, QStringLiteral("*.*"));
  // The caller takes false as a reason not to descend, so a folder whose listing fails is counted
  // once and its subfolders are not visited.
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
    // Mode 0 takes each file and mode 1 takes it with comparison. In another mode no file is
    // taken, but the walk goes on and still makes the target folders.
    if (!r.IsFolder && (run.settings.restoreMode == 0 || run.settings.restoreMode == 1))
      TakeRestoreFile(run, flight, r, nullptr, to.RunPath, to.Kind, folders,
                      run.settings.restoreMode == 1);
    SearchNext(r);
  }
  SearchClose(r);
  flight.Dispatch();
  return true;
}

void RestoreFolder(RunContext& run, FilesInFlight& flight, PathBlock& from, PathBlock& to,
                   BackupJob& job, const RestoreLevel* parent) {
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
  const std::shared_ptr<OpenFolders> folders = flight.NewFolders();
  if (!OpenRestoreFolders(run, from, to, parent, *folders)) {
    run.counts.CntFailedFiles += 1;
    return;
  }
  const sys::Fd& fromFd = folders->source;
  const sys::Fd& toFd = folders->destination;
  if (!top && run.destination.known) {
    if (const SysResult<FileId> self = sys::IdOf(fromFd.get());
        self.ok() && *self == run.destination.id)
      return;
  }
  if (!FilesOfFolder(run, flight, folders, from, to) || run.Cancelled() || !job.SubFolders) return;

  ListOptions options;
  options.foldersOnly = true;
  const FolderListing listing = ListFolderAt(fromFd.get(), options);
  for (const FolderListing::Entry& e : listing.entries) {
    flight.ReportReady();
    if (run.Cancelled()) break;
    PathBlock childFrom = from;
    childFrom.RunPath = from.RunPath + e.name;
    PathBlock childTo = to;
    childTo.RunPath = to.RunPath + e.name;
    const RestoreLevel level{fromFd.get(), toFd.get(), &e.name};
    RestoreFolder(run, flight, childFrom, childTo, job, &level);
  }
}

}  // namespace

void ResFolder(RunContext& run, PathBlock& from, PathBlock& to, BackupJob& job) {
  // One FilesInFlight serves the whole tree, so files of different folders can be under way
  // together.
  FilesInFlight flight(run);
  RestoreFolder(run, flight, from, to, job, nullptr);
}

}  // namespace qv
