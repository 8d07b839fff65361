#pragma once
// One backup run of one job, from the reset of the counters to the saved job table.
#include <QString>
#include <QtGlobal>

namespace qv {

struct BackupJob;

void RunJob(BackupJob& job);

}  // namespace qv
