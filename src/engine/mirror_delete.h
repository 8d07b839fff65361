#pragma once
// Mirror runs: the destination folder loses every item that the source folder does not have.
#include <sys/types.h>

#include <QString>

#include "engine/records.h"

namespace qv {

// Removes the items of the destination folder that have no counterpart of the same name and
// kind (file or folder) in the source folder, into the trash when the job asks for it. Both
// RunPaths are made to end with "/". Nothing is removed in a folder whose source cannot be
// listed or is gone by the time of a removal: that counts one failure. Links are removed as
// links and never followed.
void MirrorFolder(PathBlock& source, PathBlock& destination, const BackupJob& job);

// As above; expected, when given, is the identity the walker saw for the source folder when
// it listed its parent: a source folder that is no longer that folder removes nothing.
struct FolderId {
  dev_t dev = 0;
  ino_t ino = 0;
};
void MirrorFolder(PathBlock& source, PathBlock& destination, const BackupJob& job,
                  const FolderId* expected);

// Removes a destination folder with all its content, depth first.
void MirrorDeleteTree(const QString& folder, const BackupJob& job);

}  // namespace qv
