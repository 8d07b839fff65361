#include "engine/folder_walker.h"

#include <cerrno>
#include <memory>
#include <optional>

#include "engine/ensure_folder.h"
#include "engine/file_copier.h"
#include "engine/file_decision.h"
#include "engine/files_in_flight.h"
#include "engine/folder_ahead.h"
#include "engine/mirror_delete.h"
#include "engine/preview_walk.h"
#include "engine/run_context.h"
#include "engine/run_pacing.h"
#include "engine/same_file.h"
#include "engine/walk_support.h"
#include "logs/run_log.h"
#include "platform/file_api.h"
#include "platform/file_search.h"
#include "platform/folder_listing.h"
#include "platform/path_helpers.h"
#include "platform/posix_fs.h"
#include "rules/exclusion_match.h"
#include "util/error_text.h"
#include "util/name_codec.h"
#include "util/progress_sink.h"
#include "util/run_control.h"
#include "util/sys_error.h"

namespace qv {

namespace {

void NoteDestination(RunContext& run, const BackupJob& job) {
  KnownFolder& d = run.destination;
  const SysResult<FileId> id = FolderIdentity(job.Destination.RunPath, true);
  d.known = id.ok();
  d.id = id.value();
}

// Takes up one file of the walk: an excluded file is told of at once, any other is decided
// and copied in flight. folders: the open folders of its folder (none: a file given by its
// paths, looked up by path). destinationGone: a preview's mirror removal took the name.
void TakeFile(RunContext& run, FilesInFlight& flight, const FileSearchRec& source,
              const QString* destinationPath, const QString& destinationFolder,
              qint32 destinationKind, std::shared_ptr<const OpenFolders> folders, bool changedOnly,
              bool destinationGone = false) {
  if (run.Cancelled()) return;
  run.filesFound += 1;
  const QString& path = source.FullPath;
  if (run.exclusions && IsExcludedFile(*run.exclusions, path)) {
    run.counts.CntSrcFiles += 1;
    run.Log(LineTime() + QStringLiteral(": 排除檔案 (成功)：") + path);
    if (run.preview != nullptr) run.Note(QStringLiteral("排除檔案：") + path);
    run.counts.CntExcFiles += 1;
    return;
  }
  auto task = NewFileTask(flight.SpareTask(), source, std::move(folders), destinationPath,
                          destinationFolder, destinationKind);
  task->changedOnly = changedOnly;
  task->sizeLimit = run.settings.sizeLimitBytes;
  task->dryRun = run.preview != nullptr;
  task->destinationGone = destinationGone;
  flight.Take(std::move(task));
}

// The subfolders a files pass met, with their identity when the run mirrors, and what a
// worker read of them ahead of the walk.
struct Subfolder {
  QString name;
  FileId id;
  std::shared_ptr<FolderAhead> ahead;
};

// The open folders of the level above, from which a subfolder is opened by name, and the
// subfolder as a worker may have opened and listed it already.
struct ParentLevel {
  int sourceFd;
  int destinationFd;
  int previousFd;  // the folder in the previous run's folder, or -1
  const Subfolder* folder;
  FolderAhead* ahead;
  bool destinationGone;  // a preview's mirror removal took the folder's name
};

// Subfolders read ahead of the walk: the next few of each folder, and no more than a few
// dozen in all (a deep tree holds the folders of every level open already).
constexpr size_t kFoldersAhead = 8;
constexpr int kMostFoldersAhead = 32;

// Has a worker open and list subfolder i, when there is one and there are workers.
void ReadAhead(FilesInFlight& flight, const std::shared_ptr<const OpenFolders>& folders,
               std::vector<Subfolder>& subfolders, size_t i) {
  if (i >= subfolders.size() || flight.FoldersAhead().load() >= kMostFoldersAhead) return;
  auto ahead = std::make_shared<FolderAhead>(flight.FoldersAhead());
  if (flight.Ahead([ahead, folders, name = NameToBytes(subfolders[i].name)] {
        ahead->Read(folders->source.get(), folders->destination.get(), name);
      }))
    subfolders[i].ahead = std::move(ahead);
}

void FailFolderCreation(RunContext& run, const PathBlock& destination) {
  run.counts.CntFailedFiles += 1;
  run.Note(QStringLiteral("無法建立資料夾：") + destination.RunPath);
  run.Log(LineTime() + QStringLiteral(": 建立目錄 (失敗)：") + destination.RunPath +
          QStringLiteral(" 該資料夾有可能是非正體中文..."));
}

// The destination root could not be made or opened (err): the first such failure is the
// run's reason for its failure.
void NoteDestinationRootFailure(RunContext& run, const PathBlock& destination, SysError err) {
  if (!run.destinationProblem.isEmpty()) return;
  run.destinationProblem = QStringLiteral("目的地無法寫入：") + destination.RunPath +
                           QStringLiteral("（") + err.text() + QStringLiteral("）");
}

// A preview's destination folder of this level, as the run would find it: open when it is
// there, closed (no failure) when the run would make it, or the failure the run would meet.
SysError FindDestination(const PathBlock& destination, const ParentLevel* parent, sys::Fd& out) {
  if (parent == nullptr) {
    const SysError err = sys::OpenFolderPath(destination.RunPath, true, out);
    return err == ENOENT ? SysError() : err;
  }
  if (parent->destinationFd < 0 || parent->destinationGone) return {};
  return FindFolderAt(parent->destinationFd, NameToBytes(parent->folder->name), out);
}

// Opens (making it when missing) the destination folder of this level.
SysError OpenDestination(RunContext& run, PathBlock& destination, int sourceFd,
                         const ParentLevel* parent, sys::Fd& out) {
  if (run.preview != nullptr) return FindDestination(destination, parent, out);
  if (parent == nullptr) {
    // The job's own destination: its path is the user's, links in it are followed.
    const quint32 attributes = FolderAttributesFor(AddBackslash(destination.RunPath));
    if (const SysError error = EnsureFolder(run.counts, destination.RunPath, attributes))
      return error;
    return sys::OpenFolderPath(destination.RunPath, true, out);
  }
  mode_t mode = 0;
  if (parent->ahead != nullptr && parent->ahead->TakeDestination(out, mode)) {
    // Opened ahead: an existing folder, which only needs its owner's write permission.
    const mode_t want = (mode & kModePermissions) | kModeOwnerWrite | kModeOwnerExecute;
    if ((mode & kModePermissions) != want) sys::ChmodFd(out.get(), want);
    return {};
  }
  return EnsureFolderAt(run.counts, parent->destinationFd, NameToBytes(parent->folder->name),
                        FolderModeFor(sourceFd), out);
}

// One folder's files: each decided, copied, logged and counted. When every name is searched,
// the subfolders are collected into subfolders (when given) and complete is set.
bool FilesPass(RunContext& run, FilesInFlight& flight,
               const std::shared_ptr<const OpenFolders>& folders,
               const std::shared_ptr<FolderNames>& names, PathBlock& source, PathBlock& destination,
               BackupJob& job, const MirrorRemovals& removals, std::vector<Subfolder>* subfolders,
               bool* complete) {
  if (run.Cancelled()) return false;
  const FileTypeChoice choice(job);
  // The names and types are listed here; each file is looked at by the one who decides it.
  FileSearchRec r;
  r.TypesOnly = true;
  SearchFirstAt(r, folders->source.get(), source.RunPath, choice.patterns, names);
  if (r.Error) {
    // In include mode a folder without a matching file is an empty folder.
    const bool empty = !choice.exclude && r.Error == ENOENT;
    SearchClose(r);
    if (empty) {
      if (complete != nullptr) *complete = false;
      return true;
    }
    run.counts.CntFailedFiles += 1;
    run.Note(QStringLiteral("無法讀取資料夾：") + source.RunPath);
    return false;
  }
  while (r.Found) {
    if (run.Cancelled()) {
      SearchClose(r);
      return false;
    }
    if (r.IsFolder) {
      if (subfolders != nullptr && choice.everyName) {
        Subfolder sub{r.Name, {}, nullptr};
        if (job.Mirror) {
          if (const SysResult<FileStatus> st = sys::StatAt(r.FolderFd, NameToBytes(r.Name));
              st.ok())
            sub.id = st->id;
        }
        subfolders->push_back(std::move(sub));
      }
    } else if (!choice.LeavesOut(r.Name)) {
      // A name the mirror removals have in flight: the source gained it meanwhile.
      if (removals.names.contains(r.Name)) flight.WaitFor(removals.number);
      TakeFile(run, flight, r, nullptr, destination.RunPath, destination.Kind, folders,
               job.ChangedOnly, removals.gone.contains(r.Name));
    }
    SearchNext(r);
  }
  SearchClose(r);
  flight.Dispatch();
  if (complete != nullptr) *complete = choice.everyName;
  return true;
}

void WalkFolder(RunContext& run, FilesInFlight& flight, PathBlock& source, PathBlock& destination,
                BackupJob& job, const ParentLevel* parent) {
  run.counts.CntSrcFolders += 1;
  if (run.Cancelled()) return;
  source.RunPath = AddBackslash(source.RunPath);
  destination.RunPath = AddBackslash(destination.RunPath);
  const bool top = parent == nullptr;
  if (top) NoteDestination(run, job);

  if (run.exclusions && IsExcludedFolder(*run.exclusions, source.RunPath)) {
    run.Log(LineTime() + QStringLiteral("排除資料夾 (成功)：") + source.RunPath);
    run.Note(QStringLiteral("排除資料夾：") + source.RunPath);
    run.counts.CntExcFolders += 1;
    return;
  }
  // The source folder, opened once: below the root by name from the folder above, never
  // through a link, so that the folder walked is the folder that was listed.
  const std::shared_ptr<OpenFolders> folders = flight.NewFolders();
  sys::Fd& sourceFd = folders->source;
  std::shared_ptr<FolderNames> names;
  SysError openErr;
  if (top && run.sourceRoot != nullptr) {
    // The root the run driver opened (and the deletion guard counted in), whatever its path
    // names by now.
    openErr = sys::OpenFolderAt(run.sourceRoot->get(), QByteArrayLiteral("."), sourceFd);
  } else if (top) {
    openErr = sys::OpenFolderPath(source.RunPath, true, sourceFd);
  } else {
    std::optional<SysError> taken;
    if (parent->ahead != nullptr) taken = parent->ahead->Take(sourceFd, names);
    openErr =
        taken ? *taken
              : sys::OpenFolderAt(parent->sourceFd, NameToBytes(parent->folder->name), sourceFd);
  }
  const SysResult<FileId> opened = openErr ? SysResult<FileId>(openErr) : sys::IdOf(sourceFd.get());
  if (!opened.ok()) {
    if (job.Mirror && !top && (openErr == ENOENT || openErr == ENOTDIR)) {
      StopMirrorDeletions(run, destination.RunPath, SourceChangedReason());
    } else if (job.Mirror) {
      RefuseMirrorFolder(run, destination.RunPath);
    }
    run.counts.CntFailedFiles += 1;
    run.Note(QStringLiteral("無法讀取資料夾：") + source.RunPath);
    return;
  }
  const FileId id = opened.value();
  if (top && job.Mirror) {
    run.mirror = MirrorGuard{run.settings.deletionsRefused, source.RunPath, id, nullptr};
    if (run.settings.deletionBudget >= 0)
      run.mirror.budget = std::make_shared<DeletionBudget>(run.settings.deletionBudget);
  }
  if (job.Mirror && !top && parent->folder->id.ino != 0 && parent->folder->id != id)
    StopMirrorDeletions(run, destination.RunPath, SourceChangedReason());

  // The destination is never copied into itself, and a source inside it is not walked.
  const QString& root = job.Destination.RunPath;
  if ((!root.isEmpty() && source.RunPath.startsWith(AddBackslash(root))) ||
      (run.destination.known && id == run.destination.id) ||
      (top && ResolvesInside(job.Source.RunPath, job.Destination.RunPath)))
    return;

  sys::Fd& destinationFd = folders->destination;
  if (const SysError err = OpenDestination(run, destination, sourceFd.get(), parent, destinationFd);
      err != 0) {
    if (top) NoteDestinationRootFailure(run, destination, err);
    FailFolderCreation(run, destination);
    return;
  }
  if (top) NoteDestination(run, job);
  // Unchanged files are linked from the same folder of the previous run, when it has one;
  // it is opened from the folder of the runs down, so that it lies inside the destination.
  if (top && !run.settings.previousRunPath.isEmpty()) {
    sys::OpenFolderBelow(run.settings.previousRunBase, run.settings.previousRunPath,
                         folders->previous);
  } else if (!top && parent->previousFd >= 0) {
    sys::OpenFolderAt(parent->previousFd, NameToBytes(parent->folder->name), folders->previous);
  }

  MirrorRemovals removals;
  if (job.Mirror) removals = MirrorFolderAt(run, flight, folders, destination, job, top);
  if (run.Cancelled()) return;
  std::vector<Subfolder> subfolders;
  bool complete = false;
  if (!FilesPass(run, flight, folders, names, source, destination, job, removals, &subfolders,
                 &complete) ||
      run.Cancelled() || !job.SubFolders)
    return;
  if (!complete) {
    // The files were searched by pattern: the subfolders need a listing of their own.
    ListOptions options;
    options.foldersOnly = true;
    options.withIdentity = job.Mirror;
    const FolderListing listing = ListFolderAt(sourceFd.get(), options);
    for (const FolderListing::Entry& e : listing.entries)
      subfolders.push_back({e.name, e.id, nullptr});
  }
  for (size_t i = 0; i < kFoldersAhead; ++i) ReadAhead(flight, folders, subfolders, i);
  for (size_t i = 0; i < subfolders.size(); ++i) {
    const Subfolder& sub = subfolders[i];
    ReadAhead(flight, folders, subfolders, i + kFoldersAhead);
    flight.ReportReady();
    if (run.Cancelled()) break;
    if (removals.names.contains(sub.name)) flight.WaitFor(removals.number);
    PathBlock childSource = source;
    childSource.RunPath = source.RunPath + sub.name;
    PathBlock childDestination = destination;
    childDestination.RunPath = destination.RunPath + sub.name;
    const ParentLevel level{sourceFd.get(), destinationFd.get(), folders->previous.get(),
                            &sub,           sub.ahead.get(),     removals.gone.contains(sub.name)};
    WalkFolder(run, flight, childSource, childDestination, job, &level);
    subfolders[i].ahead.reset();
  }
}

}  // namespace

void BakFolder(RunContext& run, PathBlock& source, PathBlock& destination, BackupJob& job) {
  run.mirror = MirrorGuard();
  FilesInFlight flight(run);
  WalkFolder(run, flight, source, destination, job, nullptr);
}

}  // namespace qv
