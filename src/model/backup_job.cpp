/*
 * Keeps the fields of a job record consistent where several change together: the path kind with
 * its path, the three mode flags with each other, and the whole record when a job is created or
 * deleted. The functions work on the record they are given and hold no state of their own.
 */
#include "model/backup_job.h"

#include "model/next_run.h"
#include "model/options.h"
#include "platform/own_files.h"
#include "util/clock.h"

namespace qv {

qint32 GetPathKind(const QString& path) {
  if (path.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive)) return kPathFtp;
  if (path.startsWith(QLatin1String("//"))) return kPathNetwork;
  return kPathLocal;
}

BackupMode GetBackupMode(const BackupJob& job) {
  // The order matters: a mirror job has ChangedOnly set as well, so testing that flag first would
  // report it as Differential.
  if (job.Compressed) return BackupMode::Compressed;
  if (job.Mirror) return BackupMode::Mirror;
  if (job.ChangedOnly) return BackupMode::Differential;
  return BackupMode::Full;
}

void SetBackupMode(BackupJob& job, BackupMode mode) {
  job.Compressed = mode == BackupMode::Compressed;
  job.ChangedOnly = mode == BackupMode::Differential || mode == BackupMode::Mirror;
  job.Mirror = mode == BackupMode::Mirror;
  if (mode != BackupMode::Mirror) job.RecycleDeleted = false;
}

QString DefaultDestinationPath() { return HomeFolder() + QStringLiteral("/Backup/"); }

void FillNewJobDefaults(BackupJob& job) {
  job.Deleted = false;
  job.Active = false;
  job.Index = -1;
  job.Name = QStringLiteral("新的備份排程");
  job.Source = PathBlock{};
  job.Source.Kind = GetPathKind(job.Source.Path);
  job.Destination = PathBlock{};
  job.Destination.Path = DefaultDestinationPath();
  job.Destination.Kind = GetPathKind(job.Destination.Path);
  job.FileTypes = QStringLiteral("*.*");
  job.SkipFileTypes = false;
  job.SubFolders = true;
  job.ChangedOnly = true;
  job.Mirror = false;
  job.CreateSourceFolder = true;
  job.EveryMinutes = 10;
  job.EveryHours = 0;
  job.EveryDays = 0;
  job.EveryWeeks = 0;
  job.EveryMonths = 0;
  job.RefusedDays = 0;
  job.RunStart = 0;
  job.LastRun = 0;
  job.Interrupted = false;
  job.FailedFiles = 0;
  job.WarningFiles = 0;
  job.BytesCopied = 0;
  job.RecycleDeleted = false;
  job.Encrypt = false;
  job.Password = DefaultArchivePassword();
  // ScheduleNextRun starts from the NextRun already in the job, so the 01:00 start is stored
  // first, after the interval and the refused days.
  job.NextRun = ToDateValue(Now().date(), QTime(1, 0));
  job.NextRun = ScheduleNextRun(job);
}

void ClearDeletedJob(BackupJob& job) {
  job.Deleted = true;
  // Clearing the name frees it for another job, since IsDuplicateJobName compares names without
  // looking at Deleted.
  job.Name.clear();
  job.Source.Path.clear();
  job.Destination.Path.clear();
  job.SubFolders = true;
  job.ChangedOnly = true;
  job.CreateSourceFolder = true;
  job.Compressed = false;
  job.RecycleDeleted = false;
  job.LimitSize = false;
  job.SizeLimitKB = 0;
  job.EveryMinutes = job.EveryHours = job.EveryDays = job.EveryWeeks = job.EveryMonths = 0;
  job.NextRun = 0;
}

}  // namespace qv
