#pragma once
// What the program holds while it runs: the job table, the exclusion rules, the state of its
// runs, the run log and the log list. The program's top object (the
// windowed start-up or the headless run) owns one and hands it to what reads or changes it.
#include <vector>

#include "logs/log_index.h"
#include "logs/run_log.h"
#include "model/backup_job.h"
#include "model/job_settings.h"
#include "rules/exclusions.h"
#include "util/run_control.h"

namespace qv {

struct ProgramData {
  // The jobs in list order, as Backup.rtm holds them after a load; element i has Index i
  // after every load.
  std::vector<BackupJob> JobTable;
  // How its loads and saves of Backup.rtm go.
  JobFile jobFile;
  // The rules of Exc.txt and whether copy runs apply them.
  ExclusionRules exclusions;
  // Whether a run is under way, its cancel request and the menu's choices for runs.
  RunControl runs;
  // The log of the run under way (and whether logs can be written at all).
  RunLog runLog;
  // The rows of Log/RADove.log and the chosen limit of rows.
  LogList logs;
};

}  // namespace qv
