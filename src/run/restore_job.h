#pragma once
// Restore: a job's backup put back over the job's source folder. Compressed jobs extract
// one chosen archive; the other modes walk the backup copy.
#include <functional>

#include "model/run_counts.h"

namespace qv {

struct BackupJob;
class LogList;
struct ProgramData;
class RunLog;

// What the main window does around a restore.
struct RestoreHooks {
  std::function<void(bool)> setSchedulerEnabled;
  // The job list panel, the toolbar and the wake timer.
  std::function<void(bool)> setControlsEnabled;
  int backupPriority = 3;  // 0 (realtime) ... 5 (idle)
};

// The restore command of the job list for the row of data's JobTable (after the user
// confirmed).
// While a run is under way it only cancels that run; no row (-1) does nothing.
void RestoreSelectedJob(ProgramData& data, int row, const RestoreHooks& hooks);

// One restore of one job, its counts returned, following data's restore mode and stopping at
// its cancel request. Neither the job's run times nor the job table are changed.
RunCounts RestoreJob(ProgramData& data, BackupJob& job);

// The closing part of a restore's run log and its row in the log list.
void WriteRestoreSummary(RunLog& log, LogList& list, const BackupJob& job, const RunCounts& counts);

}  // namespace qv
