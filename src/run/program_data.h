#pragma once
// What the program holds while it runs: the job table and the exclusion rules. The program's
// top object (the windowed start-up or the headless run) owns one and hands it to what reads
// or changes it.
#include <vector>

#include "model/backup_job.h"
#include "rules/exclusions.h"

namespace qv {

struct ProgramData {
  // The jobs in list order, as Backup.rtm holds them after a load; element i has Index i
  // after every load.
  std::vector<BackupJob> JobTable;
  // The rules of Exc.txt and whether copy runs apply them.
  ExclusionRules exclusions;
};

}  // namespace qv
