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

// Ensures the destination folder and processes the files of one folder; true when the folder
// was processed to its end.
bool BakFolderFiles(RunContext& run, PathBlock& source, PathBlock& destination, BackupJob& job);

// The decision and copy for one file given by its paths.
void BakFile(RunContext& run, const QString& sourcePath, const QString& destinationPath,
             bool changedOnly);

// As above with the source already described by a folder enumeration's record.
void BakFile(RunContext& run, const FileSearchRec& source, const QString& destinationPath,
             const QString& destinationFolder, qint32 destinationKind, bool changedOnly);

}  // namespace qv
