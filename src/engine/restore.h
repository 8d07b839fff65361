#pragma once
// The copy restore: a backup folder walked like the backup walker with source and
// destination swapped.

#include <QString>

#include "engine/records.h"

namespace qv {

struct RunContext;

// The restore walker: one folder of the backup and, recursively, its subfolders.
void ResFolder(RunContext& run, PathBlock& from, PathBlock& to, BackupJob& job);

}  // namespace qv
