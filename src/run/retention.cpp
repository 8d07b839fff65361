#include "run/retention.h"

#include <cerrno>
#include <vector>

#include "engine/ensure_folder.h"
#include "engine/run_context.h"
#include "engine/walk_support.h"
#include "logs/run_log.h"
#include "model/backup_job.h"
#include "model/job_options.h"
#include "model/run_record.h"
#include "paths/date_tags.h"
#include "platform/path_helpers.h"
#include "platform/posix_fs.h"
#include "platform/trash.h"
#include "util/name_codec.h"

namespace qv {

namespace {

const QString kInUse = QStringLiteral(" 請確認此資料夾是否正在使用中...");

// The kind of what stands at path, without following a link at its end: 'd' a folder, 'f' a
// regular file, 'l' a link, 'o' anything else, 0 nothing.
char KindAt(const QString& path) {
  const SysResult<FileStatus> st = sys::StatPath(NameToBytes(path), false);
  if (!st.ok()) return 0;
  if (st->IsLink()) return 'l';
  if (st->IsFolder()) return 'd';
  return st->IsRegular() ? 'f' : 'o';
}

// Opens the folder that holds path below base, one component at a time and never through a
// link; gives the last component's name.
SysError OpenHolderBelow(const QString& base, const QString& path, sys::Fd& holder,
                         QByteArray& leaf) {
  if (!path.startsWith(base) || path.size() <= base.size()) return SysError::Of(EINVAL);
  const QStringList parts = path.mid(base.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (parts.isEmpty() || parts.contains(QStringLiteral("..")) ||
      parts.contains(QStringLiteral(".")))
    return SysError::Of(EINVAL);
  if (const SysError err = sys::OpenFolderPath(base, true, holder)) return err;
  for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
    sys::Fd next;
    if (const SysError err = sys::OpenFolderAt(holder.get(), NameToBytes(parts[i]), next))
      return err;
    holder = std::move(next);
  }
  leaf = NameToBytes(parts.last());
  return {};
}

// The dated folder of the run a recorded folder belongs to (an entry of an older version is
// that folder itself).
QString RunFolderOf(const BackupJob& job, const QString& recorded) {
  const QString folder = DatedRunFolder(job.Destination.Path, recorded);
  return folder.isEmpty() || !recorded.startsWith(folder) ? recorded : folder;
}

// Removes the folders from the one that holds path up to runFolder that are empty now.
void RemoveEmptyFoldersUpTo(const QString& base, QString path, const QString& runFolder) {
  while (path.size() > runFolder.size()) {
    path.truncate(path.lastIndexOf(QLatin1Char('/')));
    sys::Fd holder;
    QByteArray leaf;
    if (path.size() < runFolder.size() || OpenHolderBelow(base, path, holder, leaf) ||
        sys::RemoveFolderAt(holder.get(), leaf) != 0)
      return;
  }
}

// Removes one recorded output: the job's own part of the run. True when it is gone (or was
// gone already, or is not this job's to remove); false when it is still there.
bool RemoveOutput(RunContext& run, const BackupJob& job, const RunOutput& current,
                  const QString& recorded) {
  const QString runFolder = current.archive ? recorded : RunFolderOf(job, recorded);
  // An entry of an older version names the whole run folder: the job's own folder in it.
  const QString path = !current.archive && recorded == runFolder
                           ? recorded + current.own.mid(current.path.size())
                           : recorded;
  for (const RecordedRun& other : AllRecordedRuns()) {
    if (other.job == job.Name) continue;
    // Recorded by another job as well: that job removes it in its time.
    if (other.path == path) return true;
    // Another job's output inside it: left until that has gone.
    if (other.path.startsWith(path + QLatin1Char('/'))) return false;
  }
  sys::Fd holder;
  QByteArray leaf;
  const SysError open = OpenHolderBelow(current.base, path, holder, leaf);
  if (open == ENOENT) {
    RemoveEmptyFoldersUpTo(current.base, path, runFolder);
    return true;
  }
  if (open != 0) {
    // Not below the folder of the runs, or a link on the way: not this job's to remove.
    return true;
  }
  const SysResult<FileStatus> st = sys::StatAt(holder.get(), leaf);
  if (!st.ok()) return true;
  const bool wanted = current.archive ? st->IsRegular() : st->IsFolder();
  // Something else stands there now (a link, a file where the folder was): left alone.
  if (!wanted) return true;
  const QString shown = current.archive ? path : AddBackslash(path);
  RunCounts& counts = run.counts;
  bool gone = false;
  if (job.RecycleDeleted) {
    gone = ApiRecycleAt(holder.get(), leaf, path).ok();
    if (gone) {
      (current.archive ? counts.CntRecycledFiles : counts.CntRecycledFolders) += 1;
      run.Log(LogNow() + QStringLiteral(": 舊的備份移到資源回收筒 (成功)：") + shown);
    } else {
      run.Log(LogNow() + QStringLiteral(": 舊的備份移到資源回收筒 (失敗)：") + shown + kInUse);
    }
  } else {
    gone = (current.archive ? sys::UnlinkAt(holder.get(), leaf)
                            : sys::RemoveTreeAt(holder.get(), leaf)) == 0;
    if (gone) {
      (current.archive ? counts.CntSyncDelFiles : counts.CntSyncDelFolders) += 1;
      run.Log(LogNow() + QStringLiteral(": 刪除舊的備份 (成功)：") + shown);
    } else {
      run.Log(LogNow() + QStringLiteral(": 刪除舊的備份 (失敗)：") + shown + kInUse);
    }
  }
  if (!gone) counts.CntFailedFiles += 1;
  if (gone && path != runFolder) RemoveEmptyFoldersUpTo(current.base, path, runFolder);
  return gone;
}

}  // namespace

RunOutput RunOutputOf(const BackupJob& job, const JobOptions& options, const QString& archive) {
  RunOutput out;
  if (options.keepRuns <= 0 && !options.linkUnchanged) return out;
  if (!archive.isEmpty()) {
    out.archive = true;
    out.path = archive;
    out.base = HasDateTags(job.Destination.Path)
                   ? DatedRunsBase(job.Destination.Path)
                   : archive.left(archive.lastIndexOf(QLatin1Char('/')) + 1);
  } else {
    out.path = DatedRunFolder(job.Destination.Path, job.Destination.RunPath);
    out.base = DatedRunsBase(job.Destination.Path);
  }
  if (out.path.isEmpty() || out.base.isEmpty() || !out.path.startsWith(out.base) ||
      out.path.size() <= out.base.size()) {
    return RunOutput{};
  }
  if (out.archive) {
    out.own = out.path;
  } else {
    QString own = job.Destination.RunPath;
    while (own.size() > 1 && own.endsWith(QLatin1Char('/'))) own.chop(1);
    out.own = own.startsWith(out.path + QLatin1Char('/')) ? own : out.path;
  }
  out.existed = KindAt(out.own) != 0;
  return out;
}

QString NewestRecordedRun(const BackupJob& job, bool archive, const QString& except) {
  const std::vector<QString> recorded = RecordedRuns(job.Name);
  for (auto it = recorded.rbegin(); it != recorded.rend(); ++it) {
    QString output = archive ? *it : RunFolderOf(job, *it);
    if (output != except && KindAt(output) == (archive ? 'f' : 'd')) return output;
  }
  return {};
}

QString PreviousRunPath(const BackupJob& job, const RunOutput& output, const JobOptions& options) {
  if (!options.linkUnchanged || output.archive || output.path.isEmpty()) return {};
  const QString& runPath = job.Destination.RunPath;
  if (!runPath.startsWith(output.path)) return {};
  const QString previous = NewestRecordedRun(job, false, output.path);
  return previous.isEmpty() ? QString() : previous + runPath.mid(output.path.size());
}

void NoteRunOutput(RunContext& run, const BackupJob& job, const RunOutput& output) {
  if (output.own.isEmpty() || output.archive || output.existed) return;
  // Made here rather than by the walk, so that only a folder this run made is recorded
  // (where anything stands already the folder is not made). A kill between the two leaves
  // an empty folder at most.
  const QString folder = AddBackslash(job.Destination.RunPath);
  if (EnsureFolder(run.counts, folder, FolderAttributesFor(folder))) return;
  if (KindAt(output.own) == 'd') NoteRunMade(job.Name, output.own);
}

void RecordRunOutput(const BackupJob& job, const RunOutput& output) {
  if (output.own.isEmpty()) return;
  if (KindAt(output.own) != (output.archive ? 'f' : 'd')) {
    // Recorded before the run, which has nothing there now.
    if (!output.existed) ForgetRun(job.Name, output.own);
    return;
  }
  // A folder or an archive that was there before and that no run made is the user's: it never
  // enters the record. One that another job's run made and this run wrote into is recorded for
  // both, so that it stays while either job keeps it.
  bool ours = !output.existed;
  for (const RecordedRun& r : AllRecordedRuns()) ours = ours || r.path == output.own;
  if (ours) NoteRunMade(job.Name, output.own);
}

void KeepNewestRuns(RunContext& run, const BackupJob& job, const RunOutput& output,
                    const JobOptions& options) {
  if (output.path.isEmpty() || options.keepRuns <= 0) return;
  if (run.Cancelled() || run.counts.CntFailedFiles != 0) return;
  const std::vector<QString> recorded = RecordedRuns(job.Name);
  if (recorded.size() <= static_cast<size_t>(options.keepRuns)) return;
  const size_t older = recorded.size() - static_cast<size_t>(options.keepRuns);
  for (size_t i = 0; i < older && !run.Cancelled(); ++i) {
    const QString& path = recorded[i];
    if (path == output.path || path == output.own) continue;
    if (RemoveOutput(run, job, output, path)) ForgetRun(job.Name, path);
  }
}

}  // namespace qv
