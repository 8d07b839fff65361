#pragma once
// Mirror runs: the destination folder loses every item that the source folder does not have.
// Everything works on open folders and never follows a link, so a folder swapped for a link
// during the run is never entered and nothing outside the destination is removed.
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

#include "engine/records.h"
#include "platform/posix_fs.h"

namespace qv {

class FilesInFlight;
struct OpenFolders;
struct RunContext;

// The guard of one run's deletions (run.mirror, set when the walk opens the source root). A
// run that finds its source not to be the source it started with (a folder replaced, gone
// or turned into a link, the root path no longer naming the root that was opened) stops
// every further deletion: a source that is being swapped cannot say what is missing.
// Stopping writes one line and counts one failure.
void StopMirrorDeletions(RunContext& run, const QString& folder, const QString& reason);

// The reasons the guard gives.
QString SourceChangedReason();
QString SourceEmptyReason();

// The removals of a folder still in flight: the names, and the number of the last piece
// that removes them (FilesInFlight::WaitFor).
struct MirrorRemovals {
  QSet<QString> names;
  quint64 number = 0;
  QSet<QString> gone;  // a preview: the names whose items the run would remove
};

// Removes the items of the open destination folder that have no counterpart of the same name
// and kind (file or folder) in the open source folder, into the trash when the job asks for
// it. The path of the block is for the log. top: the folders are the job's roots; an empty
// source root with a destination that holds items removes nothing and stops the run's
// deletions (an unmounted disk looks like that). Nothing is removed in a folder whose source
// cannot be listed: that counts one failure. Items whose names the source does not use at
// all may still be in removal when this returns: a file of the source found later under such
// a name (one that appeared meanwhile) waits for them.
MirrorRemovals MirrorFolderAt(RunContext& run, FilesInFlight& flight,
                              const std::shared_ptr<const OpenFolders>& folders,
                              const PathBlock& destination, const BackupJob& job, bool top);

// Nothing is removed in this destination folder because its source cannot be listed: one
// line and one failure.
void RefuseMirrorFolder(RunContext& run, const QString& destinationFolder);

// Tests: a function called after each item of a folder that is being removed whole has been
// dealt with, on the thread that removes it (a worker, or the run's own); empty: none.
void SetTreeItemRemovedHook(std::function<void()> hook);

}  // namespace qv
