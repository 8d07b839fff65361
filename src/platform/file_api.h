#pragma once
// The file-system helpers. Each reports its error (sys_error.h) as its result, alone or with
// the value (SysResult): 0 after success, errno after a failure, -1 for a refusal. Symbolic
// links are never followed through the last component of a path (a trailing "/" resolves a
// link, as the kernel does); none of these shows anything.
#include <QString>
#include <QtGlobal>

#include "platform/file_record.h"
#include "util/sys_error.h"

namespace qv {

// The attribute bits of the path (file_record.h); on failure the error, with the value
// kInvalidAttributes.
SysResult<quint32> ApiGetAttr(const QString& path);

// Maps the read-only bit onto the owner's write permission (set: removed, clear: granted);
// the other bits are ignored. A symbolic link has no permissions of its own and is left
// alone (success). Returns the error.
SysError ApiSetAttr(const QString& path, quint32 attributes);

// Creates the folder, and its missing parents below the path's root (GetPathRoot), then
// applies the attributes (ApiSetAttr) to each folder made, deepest first. No failure when the
// path is a folder afterwards; a file in the way gives ENOTDIR, a missing root ENOENT.
SysError ApiCreateFolder(const QString& path, quint32 attributes);

// The size in bytes (of a link: its target text), 0 for a folder; on failure the error, with
// the value -1.
SysResult<qint64> ApiFileSize(const QString& path);

// A record describing the path itself: Spec, Kind and Folder as SplitSearchPath sets them,
// Name (last component, a trailing "/" removed), Extension, FullPath and ShortName are filled
// even when the path does not exist; Attributes, times and sizes when it does (Found true).
// A failure gives the Error. An FTP path gives an empty record without error.
FileSearchRec ApiFileInfo(const QString& path);

// True when the path names an existing entry that is not a folder (a link counts as a file).
// The path is taken as given: names may begin or end with blanks.
bool FileExists(const QString& path);

// True when the path names an existing folder, or a link to one (it opens as a folder: a
// user's folder may be a link). An enumerated entry's own IsLink tells the two apart. A blank
// path is no folder.
bool FolderExists(const QString& path);

}  // namespace qv
