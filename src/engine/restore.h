#pragma once
// Restore: a job's backup copied back over the job's source folder. Compressed jobs extract
// one chosen archive; the other modes walk the backup like the backup walker with source
// and destination swapped.
#include <functional>

#include <QString>

#include "engine/records.h"

namespace qv {

// 0: every file is copied ("完整還原 -- 僅還原不比對"); 1: only files that differ
// ("遞增還原 -- 完整還原比對"). Set by the options menu; not saved.
extern int RestoreMode;

// What the main window does around a restore.
struct RestoreHooks {
  std::function<void(bool)> setSchedulerEnabled;
  // The job list panel, the toolbar and the wake timer.
  std::function<void(bool)> setControlsEnabled;
  int backupPriority = 3;  // 0 (realtime) ... 5 (idle)
};

// The restore command of the job list for the JobTable row (after the user confirmed).
// While a run is under way it only cancels that run; no row (-1) does nothing.
void RestoreSelectedJob(int row, const RestoreHooks& hooks);

// One restore of one job. Neither the job's run times nor the job table are changed.
void RestoreJob(BackupJob& job);

// The restore walker: one folder of the backup and, recursively, its subfolders.
void ResFolder(PathBlock& from, PathBlock& to, BackupJob& job);
bool ResFolderFiles(PathBlock& from, PathBlock& to, BackupJob& job);
void ResFile(const QString& fromPath, const QString& toPath, bool compare);
void ResFile(const FileSearchRec& from, const QString& toPath, const QString& toFolder,
             qint32 toKind, bool compare);

// The closing part of a restore's run log and its row in the log list.
void WriteRestoreSummary(const BackupJob& job);

}  // namespace qv
