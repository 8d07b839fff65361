#pragma once
// quorvane --list: every job of the data folder with its mode, folders, next run and the
// result of its latest run, read without changing anything.
#include <QString>
#include <vector>

#include "logs/log_index.h"

namespace qv {

struct BackupJob;

// The lines of one job. rows: the log list, oldest first; the newest backup row of the job
// (its name without regard to case; restores are not backups) is its latest result.
QStringList JobListingLines(const BackupJob& job, const std::vector<LogRow>& rows);

// Prints every job to the standard output stream; exit status 0. Needs a QCoreApplication.
int RunJobList();

}  // namespace qv
