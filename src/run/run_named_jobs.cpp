/*
 * Resolves each requested name to a job table index and runs that job before looking up the next
 * name, so a name given twice runs twice. Failures inside a run come back as counts, which go to
 * the afterJob hook. Closing happens once after the loop, and only if some job ran.
 */
#include "run/run_named_jobs.h"

#include <exception>

#include "logs/log_index.h"
#include "model/backup_job.h"
#include "model/options.h"
#include "platform/data_folder.h"
#include "platform/process_priority.h"
#include "run/end_of_runs.h"
#include "run/program_data.h"
#include "run/run_driver.h"
#include "util/progress_sink.h"
#include "util/prompter.h"
#include "util/run_control.h"

namespace qv {

int FindJobByName(const std::vector<BackupJob>& table, const QString& name) {
  for (size_t i = 0; i < table.size(); ++i) {
    const BackupJob& job = table[i];
    if (!job.Deleted && job.Name.compare(name, Qt::CaseInsensitive) == 0)
      return static_cast<int>(i);
  }
  return -1;
}

NamedRunResult RunNamedJobs(ProgramData& data, const QStringList& names,
                            const NamedRunHooks& hooks) {
  RunControl& control = data.runs;
  NamedRunResult result;
  if (data.JobTable.empty()) {
    // No beep and no unknownName call on this path; the caller learns of these names only from the
    // result.
    for (const QString& name : names)
      if (!name.isEmpty()) result.unknown << name;
    return result;
  }
  for (const QString& name : names) {
    // Checked only between jobs, so a stop requested during the last one leaves stopped false.
    if (hooks.keepGoing && !hooks.keepGoing()) {
      result.stopped = true;
      break;
    }
    if (name.isEmpty()) continue;
    const int index = FindJobByName(data.JobTable, name);
    if (index < 0) {
      MsgBeep(kBeepInformation);
      result.unknown << name;
      if (hooks.unknownName) hooks.unknownName(name);
      continue;
    }
    if (hooks.beforeJob) hooks.beforeJob(index);
    if (hooks.setSchedulerEnabled) hooks.setSchedulerEnabled(false);
    control.IsBackingUp = true;
    // One failing job must not keep the others from running.
    const RunCounts counts = RunJobSafely(data, data.JobTable[static_cast<size_t>(index)]);
    result.ran.push_back(index);
    if (hooks.afterJob) hooks.afterJob(index, counts);
    // RunJob returns at once while this flag is set, and sets it itself when a run cannot start;
    // left set, it would make the remaining names do nothing.
    control.CancelBackup = false;
  }
  // Nothing ran, so the scheduler and IsBackingUp were never touched and need no restoring.
  if (result.ran.empty()) return result;

  CloseRuns(data, hooks.restoreWindow);
  EnterDataFolder();
  return result;
}

void CloseRuns(ProgramData& data, const std::function<void()>& restoreWindow) {
  if (!data.jobFile.StartedFromCommandLine && restoreWindow) restoreWindow();
  EndRunSteps(data.runs);
  SaveLogIndexIfChanged(data.logs);
}

}  // namespace qv
