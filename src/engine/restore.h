#pragma once
// The copy restore: a backup folder walked like the backup walker with source and
// destination swapped.

#include <QString>

#include "engine/records.h"

namespace qv {

struct RunContext;

// The restore walker: one folder of the backup and, recursively, its subfolders.
void ResFolder(RunContext& run, PathBlock& from, PathBlock& to, BackupJob& job);
bool ResFolderFiles(RunContext& run, PathBlock& from, PathBlock& to, BackupJob& job);
void ResFile(RunContext& run, const QString& fromPath, const QString& toPath, bool compare);
void ResFile(RunContext& run, const FileSearchRec& from, const QString& toPath,
             const QString& toFolder, qint32 toKind, bool compare);

}  // namespace qv
