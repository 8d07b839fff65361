#pragma once
// One backup run of one job, from its new run context to the saved job table.
#include <QString>
#include <QtGlobal>

#include "model/run_counts.h"

namespace qv {

struct BackupJob;

// The run's counts (also copied into the job where it has fields for them).
RunCounts RunJob(BackupJob& job);

}  // namespace qv
