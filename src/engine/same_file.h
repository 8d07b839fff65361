#pragma once
// The copy decision of differential runs and incremental restores.
#include <QString>

#include "engine/records.h"

namespace qv {

// True when the destination can stay as it is. Full mode (changedOnly clear) copies every
// file; a source that cannot be read is skipped; a missing destination is copied. Otherwise
// the file is the same unless its last-write time (local time) is on a later calendar day
// or more than 1 second later than the destination's, or the sizes differ. A symbolic link
// is the same only as a link with the same target; a link and a file are never the same.
bool IsSameFile(const FileSearchRec& source, const FileSearchRec& destination, bool changedOnly);

// Looks up one path without following a link in its last component and fills what the copy
// decision and the copier need: Found or Error, IsFolder, IsFile, IsLink,
// IsSpecial, Mode, Size, the last-write time (Raw only) and, for a link, its target.
// FullPath and Folder are set from the arguments (folder is the path's folder with its "/").
void LookUpEntry(const QString& path, const QString& folder, qint32 kind, FileSearchRec& record);

// As LookUpEntry, with the name looked up in the open folder folderFd (the folder of path).
void LookUpEntryAt(int folderFd, const QString& name, const QString& path, const QString& folder,
                   qint32 kind, FileSearchRec& record);

}  // namespace qv
