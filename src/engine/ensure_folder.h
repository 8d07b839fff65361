#pragma once
#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "platform/posix_fs.h"
#include "util/sys_error.h"

namespace qv {

struct RunCounts;

// Makes the subfolder name of the open folder parentFd exist and opens it as out, never
// through a link: a link standing where the folder belongs is removed (never its target). A
// folder made gets the permission bits mode, always with full access for the owner so that
// the run can write into it, and adds 1 to counts.CntSrcFolders; an existing folder is made
// writable for its owner. The failure, if any.
SysError EnsureFolderAt(RunCounts& counts, int parentFd, const QByteArray& name, mode_t mode,
                        sys::Fd& out);

// What EnsureFolderAt would find, changing nothing (a preview): no failure with out open
// when the folder is there, none with out closed when it would be made (missing, or a link
// in its place that would be removed), else the failure EnsureFolderAt would meet.
SysError FindFolderAt(int parentFd, const QByteArray& name, sys::Fd& out);

// The permission bits a folder made for the open folder sourceFd gets (see above).
mode_t FolderModeFor(int sourceFd);

// Makes a folder path exist by creating its missing folders one level at a time; no failure
// when the whole path exists afterwards, else the failure of the folder that could not be
// made. Each folder created adds 1 to counts.CntSrcFolders.
SysError EnsureFolder(RunCounts& counts, const QString& path, quint32 attributes);

}  // namespace qv
