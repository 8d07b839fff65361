#include "engine/mirror_delete.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

#include "engine/files_in_flight.h"
#include "engine/mirror_count.h"
#include "engine/preview_walk.h"
#include "engine/run_context.h"
#include "engine/run_pacing.h"
#include "engine/work_item.h"
#include "logs/run_log.h"
#include "platform/folder_listing.h"
#include "platform/path_helpers.h"
#include "platform/posix_fs.h"
#include "platform/trash.h"
#include "util/locale_text.h"
#include "util/name_codec.h"
#include "util/run_control.h"
#include "util/test_hook.h"

namespace qv {

namespace {

const QString kFileInUse = QStringLiteral(" 請確認此檔案是否正在使用中...");
const QString kFolderInUse = QStringLiteral(" 請確認此資料夾是否正在使用中...");

TestHook g_treeItemRemoved;

// The source folder open as sourceFd is still in place, and the root path still names the
// root that was opened.
bool SourceStillThere(const RunContext& run, int sourceFd) {
  const SysResult<FileStatus> st = sys::StatFd(sourceFd);
  if (!st.ok() || st->links == 0) return false;
  if (run.mirror.root.isEmpty()) return true;
  const SysResult<FileStatus> root = sys::StatPath(NameToBytes(run.mirror.root), true);
  return root.ok() && root->id == run.mirror.rootId;
}

// Deletes a file or a link (never a link's target).
bool DeleteEntry(int dirFd, const QByteArray& name) { return sys::UnlinkAt(dirFd, name) == 0; }

// A link that cannot go to the trash (a volume without a usable trash) holds no data: it is
// deleted.
bool DeleteRefusedLink(int dirFd, const QByteArray& name, bool isLink) {
  return isLink && DeleteEntry(dirFd, name);
}

// What removing items did: the text of each line after its time, the counts, and whether a
// file stayed because the run's deletion budget was spent.
struct Removals {
  std::vector<QString> lines;
  RunCounts counts;
  bool overBudget = false;
  void Line(const QString& text) { lines.push_back(text); }
};

// How items are removed: into the trash or not, the run's request to stop, and the files the
// run may still delete.
struct RemovalWay {
  bool recycle = false;
  const CancelFlag* cancel = nullptr;
  DeletionBudget* budget = nullptr;
  bool Stopped() const { return (cancel != nullptr && *cancel) || (budget && budget->Spent()); }
  // Takes one file from the budget; false (noted in out) when the file must stay.
  bool MayDelete(Removals& out) const {
    if (budget == nullptr || budget->Take()) return true;
    out.overBudget = true;
    return false;
  }
};

void DeleteTreeAt(Removals& out, const RemovalWay& way, int parentFd, const QString& name,
                  const QString& path);

// Removes one item that the source no longer has. file: a file or a link.
void RemoveMissing(Removals& out, const RemovalWay& way, int dirFd, const FolderListing::Entry& e,
                   const QString& folder) {
  const QByteArray name = NameToBytes(e.name);
  RunCounts& counts = out.counts;
  if (e.isFolder) {
    DeleteTreeAt(out, way, dirFd, e.name, folder + e.name);
  } else if (!way.MayDelete(out)) {
    return;
  } else if (way.recycle) {
    if (ApiRecycleAt(dirFd, name, folder + e.name).ok()) {
      counts.CntRecycledFiles += 1;
      out.Line(QStringLiteral(": 移到資源回收筒 (成功)：") + e.name);
    } else if (DeleteRefusedLink(dirFd, name, e.isLink)) {
      counts.CntSyncDelFiles += 1;
      out.Line(QStringLiteral(": 刪除檔案 (成功)：") + e.name);
    } else {
      out.Line(QStringLiteral(": 移到資源回收筒 (失敗)：") + e.name + kFileInUse);
      counts.CntFailedFiles += 1;
    }
  } else if (DeleteEntry(dirFd, name)) {
    counts.CntSyncDelFiles += 1;
    out.Line(QStringLiteral(": 刪除檔案 (成功)：") + e.name);
  } else {
    out.Line(QStringLiteral(": 刪除檔案 (失敗)：") + e.name + kFileInUse);
    counts.CntFailedFiles += 1;
  }
}

// Removes the folder name of the open folder parentFd with all its content, depth first.
void DeleteTreeAt(Removals& out, const RemovalWay& way, int parentFd, const QString& name,
                  const QString& path) {
  if (way.Stopped()) return;
  const QString folder = AddBackslash(path);
  const QByteArray nameBytes = NameToBytes(name);
  sys::Fd fd;
  if (sys::OpenFolderAt(parentFd, nameBytes, fd) != 0) return;
  const FolderListing content = ListFolderAt(fd.get(), ListOptions());
  if (content.error) return;
  RunCounts& counts = out.counts;
  for (const FolderListing::Entry& e : content.entries) {
    if (way.Stopped()) return;
    const QByteArray item = NameToBytes(e.name);
    if (e.isFolder) {
      DeleteTreeAt(out, way, fd.get(), e.name, folder + e.name);
    } else if (!way.MayDelete(out)) {
      return;
    } else if (way.recycle) {
      if (ApiRecycleAt(fd.get(), item, folder + e.name).ok()) {
        counts.CntRecycledFiles += 1;
        counts.CntSrcFiles += 1;
      } else if (DeleteRefusedLink(fd.get(), item, e.isLink)) {
        counts.CntSyncDelFiles += 1;
        counts.CntSrcFiles += 1;
      } else {
        counts.CntFailedFiles += 1;
      }
    } else if (DeleteEntry(fd.get(), item)) {
      counts.CntSyncDelFiles += 1;
      counts.CntSrcFiles += 1;
    } else {
      counts.CntFailedFiles += 1;
    }
    g_treeItemRemoved();
  }
  if (way.Stopped()) return;
  fd.Reset();
  if (!way.recycle) {
    if (sys::RemoveFolderAt(parentFd, nameBytes) == 0) {
      out.Line(QStringLiteral(": 刪除目錄 (成功)：") + folder);
      counts.CntSyncDelFolders += 1;
    } else {
      out.Line(QStringLiteral(": 刪除目錄 (失敗)：") + folder + kFolderInUse);
      counts.CntFailedFiles += 1;
    }
  } else if (ApiRecycleAt(parentFd, nameBytes, folder).ok()) {
    counts.CntRecycledFolders += 1;
    out.Line(QStringLiteral(": 移到資源回收筒 (成功)：") + folder);
  } else {
    out.Line(QStringLiteral(": 移到資源回收筒 (失敗)：") + folder + kFolderInUse);
    counts.CntFailedFiles += 1;
  }
}

QString OverBudgetReason(qint64 files) {
  return QStringLiteral(" 要刪除的檔案已達刪除上限允許的 %1 個，本次備份不再刪除任何項目...")
      .arg(files);
}

// Writes what removals did in folder into the run; a spent budget stops the run's deletions.
void Tell(RunContext& run, const Removals& out, const QString& folder) {
  for (const QString& line : out.lines) run.Log(LineTime() + line);
  run.counts += out.counts;
  if (out.overBudget && run.mirror.budget != nullptr)
    StopMirrorDeletions(run, folder, OverBudgetReason(run.mirror.budget->Total()));
}

// Items of one destination folder that no entry of the source takes the place of, removed by
// a worker: nothing of this run writes under their names.
class ExtraRemovals final : public WorkItem {
 public:
  ExtraRemovals(std::shared_ptr<const OpenFolders> folders, QString folder,
                std::shared_ptr<DeletionBudget> budget)
      : folders_(std::move(folders)), folder_(std::move(folder)), budget_(std::move(budget)) {}
  std::vector<FolderListing::Entry> entries;

  void Work(const CancelFlag* cancel) override {
    RemovalWay way;
    way.cancel = cancel;
    way.budget = budget_.get();
    for (const FolderListing::Entry& e : entries) {
      if (way.Stopped()) break;
      RemoveMissing(out_, way, folders_->destination.get(), e, folder_);
    }
  }
  void Report(RunContext& run) override { Tell(run, out_, folder_); }

 private:
  std::shared_ptr<const OpenFolders> folders_;
  QString folder_;
  std::shared_ptr<DeletionBudget> budget_;
  Removals out_;
};

// A preview's removals: each told, and taken from the run's budget as the removal would take
// it; nothing is removed. Their names stand free for the rest of the walk.
void TellRemovals(RunContext& run, int destinationFd, const QString& folder,
                  const std::vector<FolderListing::Entry>& missing, MirrorRemovals& pending) {
  BackupPreview& p = *run.preview;
  DeletionBudget* budget = run.mirror.budget.get();
  for (const FolderListing::Entry& e : missing) {
    if (run.Cancelled() || run.mirror.Stopped()) break;
    qint64 files = e.isFolder ? 0 : 1;
    qint64 folders = 0;
    sys::Fd sub;
    if (e.isFolder && sys::OpenFolderAt(destinationFd, NameToBytes(e.name), sub) == 0)
      files = FilesBelow(sub.get(), &folders);
    qint64 taken = 0;
    while (taken < files && (budget == nullptr || budget->Take())) ++taken;
    p.deleteFiles += taken;
    if (taken < files) {
      StopMirrorDeletions(run, folder, OverBudgetReason(budget->Total()));
      break;
    }
    pending.gone.insert(e.name);
    if (!e.isFolder) {
      run.Note(QStringLiteral("刪除檔案：") + folder + e.name);
      continue;
    }
    p.deleteFolders += 1 + folders;
    run.Note(QStringLiteral("刪除目錄：") + AddBackslash(folder + e.name) +
             QStringLiteral("（%1 個檔案）").arg(GroupedInteger(files)));
  }
}

}  // namespace

void SetTreeItemRemovedHook(std::function<void()> hook) { g_treeItemRemoved.Set(std::move(hook)); }

void RefuseMirrorFolder(RunContext& run, const QString& destinationFolder) {
  run.counts.CntFailedFiles += 1;
  const QString reason = QStringLiteral(" 無法確認來源資料夾的內容，未刪除任何項目...");
  run.Log(LineTime() + QStringLiteral(": 同步刪除 (失敗)：") + destinationFolder + reason);
  run.Note(QStringLiteral("不刪除：") + destinationFolder + reason);
}

void StopMirrorDeletions(RunContext& run, const QString& folder, const QString& reason) {
  if (run.mirror.stopped) return;
  run.mirror.stopped = true;
  run.counts.CntFailedFiles += 1;
  run.Log(LineTime() + QStringLiteral(": 同步刪除 (失敗)：") + folder + reason);
  run.Note(QStringLiteral("不刪除：") + folder + reason);
}

QString SourceChangedReason() {
  return QStringLiteral(" 來源資料夾在備份期間被更換或移除，本次備份不再刪除任何項目...");
}

QString SourceEmptyReason() {
  return QStringLiteral(" 來源資料夾是空的（可能是尚未掛載的磁碟），未刪除任何項目...");
}

MirrorRemovals MirrorFolderAt(RunContext& run, FilesInFlight& flight,
                              const std::shared_ptr<const OpenFolders>& folders,
                              const PathBlock& destination, const BackupJob& job, bool top) {
  MirrorRemovals pending;
  if (run.Cancelled() || run.mirror.Stopped()) return pending;
  const int sourceFd = folders->source.get();
  const int destinationFd = folders->destination.get();
  const QString destinationFolder = AddBackslash(destination.RunPath);
  ListOptions options;
  options.sorted = false;
  const FolderListing extra = ListFolderAt(destinationFd, options);
  if (extra.error || extra.entries.empty()) return pending;
  const FolderListing have = ListFolderAt(sourceFd, options);
  if (have.error) {
    RefuseMirrorFolder(run, destinationFolder);
    return pending;
  }
  // A source root without a single file below it while the destination holds files (an
  // unmounted disk with its mount points, a tree of empty folders) deletes nothing.
  if (top && !HoldsAnyFile(sourceFd, false) && HoldsAnyFile(destinationFd, true)) {
    StopMirrorDeletions(run, destinationFolder, SourceEmptyReason());
    return pending;
  }
  // The destination's items without a counterpart of the same name and kind, removed in the
  // order of the folder enumeration.
  const std::vector<FolderListing::Entry>& sourceEntries = have.entries;
  std::vector<size_t> byName(sourceEntries.size());
  for (size_t i = 0; i < byName.size(); ++i) byName[i] = i;
  std::sort(byName.begin(), byName.end(),
            [&](size_t a, size_t b) { return sourceEntries[a].name < sourceEntries[b].name; });
  // The source entry of the same name: none, one of the same kind, or one of the other kind.
  enum class Match { None, SameKind, OtherKind };
  auto counterpart = [&](const FolderListing::Entry& e) {
    const auto it = std::lower_bound(
        byName.begin(), byName.end(), e.name,
        [&](size_t i, const QString& name) { return sourceEntries[i].name < name; });
    if (it == byName.end() || sourceEntries[*it].name != e.name) return Match::None;
    return sourceEntries[*it].isFolder == e.isFolder ? Match::SameKind : Match::OtherKind;
  };
  std::vector<FolderListing::Entry> missing;
  for (const FolderListing::Entry& e : extra.entries)
    if (counterpart(e) != Match::SameKind) missing.push_back(e);
  if (missing.empty()) return pending;
  SortEntries(missing);

  // What the listing says no longer exists is removed only while the source folder is still
  // in place and the root still the root.
  if (!SourceStillThere(run, sourceFd)) {
    StopMirrorDeletions(run, destinationFolder, SourceChangedReason());
    return pending;
  }
  if (run.preview != nullptr) {
    TellRemovals(run, destinationFd, destinationFolder, missing, pending);
    return pending;
  }
  // An item whose name the source uses for the other kind goes at once: the copy of this
  // folder puts the source's entry there. The others go to the workers (into the trash they
  // go one after the other, here); their lines keep the order either way.
  std::unique_ptr<ExtraRemovals> extras;
  auto handOut = [&] {
    if (extras != nullptr) pending.number = flight.Hand(std::move(extras));
    extras.reset();
  };
  RemovalWay way;
  way.recycle = job.RecycleDeleted;
  way.cancel = run.cancel;
  way.budget = run.mirror.budget.get();
  for (const FolderListing::Entry& e : missing) {
    if (run.Cancelled() || run.mirror.Stopped()) break;
    if (!job.RecycleDeleted && counterpart(e) == Match::None) {
      if (extras == nullptr)
        extras = std::make_unique<ExtraRemovals>(folders, destinationFolder, run.mirror.budget);
      extras->entries.push_back(e);
      pending.names.insert(e.name);
      continue;
    }
    handOut();
    Removals out;
    RemoveMissing(out, way, destinationFd, e, destinationFolder);
    Tell(run, out, destinationFolder);
  }
  handOut();
  return pending;
}

}  // namespace qv
