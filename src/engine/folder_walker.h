#pragma once
// The copying part of full, differential and mirror runs: the source tree is walked depth
// first; for each folder mirror deletion cleans the destination folder first, the
// destination folder is made to exist, each file is decided, copied, logged and counted,
// and then the subfolders are walked.
#include <QString>

#include "engine/records.h"

namespace qv {

struct RunContext;

// Walks one folder and, recursively, its subfolders. The RunPaths of both blocks are made to
// end with "/" (the run driver passes the job's own blocks). Counts into run.
void BakFolder(RunContext& run, PathBlock& source, PathBlock& destination, BackupJob& job);

}  // namespace qv
