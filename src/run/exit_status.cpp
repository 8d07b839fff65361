#include "run/exit_status.h"

#include "model/backup_job.h"
#include "run/run_named_jobs.h"

namespace qv {

int NamedRunStatus(const std::vector<BackupJob>& table, const NamedRunResult& result,
                   bool interrupted) {
  if (!result.unknown.isEmpty()) return kExitUnknownName;
  // An interrupted run never reports success, even when the signal came between two steps.
  if (result.stopped || interrupted) return kExitFailures;
  for (int index : result.ran) {
    const BackupJob& job = table[static_cast<size_t>(index)];
    if (job.FailedFiles > 0 || job.Interrupted) return kExitFailures;
  }
  return kExitOk;
}

}  // namespace qv
