#pragma once
// Mirror runs: the destination folder loses every item that the source folder does not have.
// Everything works on open folders and never follows a link, so a folder swapped for a link
// during the run is never entered and nothing outside the destination is removed.
#include <sys/types.h>

#include <QString>

#include "engine/records.h"
#include "platform/posix_fs.h"

namespace qv {

struct RunContext;

struct FolderId {
  dev_t dev = 0;
  ino_t ino = 0;
};

// The guard of one run's deletions (run.mirror, set when the walk opens the source root). A
// run that finds its source not to be the source it started with (a folder replaced, gone
// or turned into a link, the root path no longer naming the root that was opened) stops
// every further deletion: a source that is being swapped cannot say what is missing.
// Stopping writes one line and counts one failure.
void StopMirrorDeletions(RunContext& run, const QString& folder, const QString& reason);

// The reasons the guard gives.
QString SourceChangedReason();
QString SourceEmptyReason();

// Removes the items of the open destination folder that have no counterpart of the same name
// and kind (file or folder) in the open source folder, into the trash when the job asks for
// it. The paths of the blocks are for the log. top: the folders are the job's roots; an empty
// source root with a destination that holds items removes nothing and stops the run's
// deletions (an unmounted disk looks like that). Nothing is removed in a folder whose source
// cannot be listed: that counts one failure.
void MirrorFolderAt(RunContext& run, int sourceFd, int destinationFd, const PathBlock& destination,
                    const BackupJob& job, bool top);

// Nothing is removed in this destination folder because its source cannot be listed: one
// line and one failure.
void RefuseMirrorFolder(RunContext& run, const QString& destinationFolder);

}  // namespace qv
