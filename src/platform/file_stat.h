#pragma once
// Reading one entry's status (statx, links never followed) into a FileSearchRec. Shared by
// the single-path lookups and the folder enumeration.
#include <QtGlobal>

#include "platform/file_record.h"

namespace qv::detail {

// Examines name relative to the open folder dirFd (AT_FDCWD for a path) and fills the
// record's Attributes, IsFolder, IsFile, times, sizes, IsLink, LinkTarget, IsSpecial and
// Mode; the hidden bit follows record.Name, which must be set first. Returns the failure
// (the record's entry fields are then left as they were).
SysError StatInto(int dirFd, const char* name, FileSearchRec& record);

// The derived attribute bits of an st_mode.
quint32 AttributesOf(quint32 mode, bool hidden);

// Fills a time stamp from seconds and nanoseconds since 1970 UTC.
void SetFileTime(FileTimeRec& time, qint64 seconds, quint32 nanoseconds);

// Resets the entry fields of a record to "nothing found" (times invalid, sizes -1).
void ClearEntry(FileSearchRec& record);

}  // namespace qv::detail
