#pragma once
// Loading and importing the job table, with what the user is told and asked on the way.
#include <QString>
#include <functional>
#include <vector>

#include "model/job_settings.h"
#include "model/job_transfer.h"

namespace qv {

// Rebuilds table from Backup.rtm (ReadJobSettings), asking about each overdue active job with
// the overdue prompt, telling dates that cannot be read for certain (each once) and an
// unreadable file (whose error is shown), then keeping the moves (KeepLoadMoves); true when
// at least one job was loaded. A missing file gives an empty table silently.
bool LoadJobSettings(std::vector<BackupJob>& table, JobFile& file);

// Imports the chosen file (ImportJobFile), reloads table from it, calls afterLoad (the window
// refreshes its list and restarts its scheduler there), then asks for a restart. A file
// without a job line, and a table that could not be kept, are refused with a message; an
// error reading the chosen file or writing Backup.rtm ends the import silently.
JobImportResult ImportJobSettings(std::vector<BackupJob>& table, JobFile& file, const QString& path,
                                  const std::function<void(bool anyLoaded)>& afterLoad = {});

}  // namespace qv
