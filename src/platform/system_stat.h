#pragma once
// The status calls of posix_fs.h into the system's own record, for the platform's own files
// (trash, temporary folders, whole-file writes). Above the platform, FileStatus is the record.
#include <sys/stat.h>

#include <QByteArray>

#include "util/sys_error.h"

namespace qv::sys {

// The status of name inside dirFd (of the link itself for a link).
SysError StatAt(int dirFd, const QByteArray& name, struct stat& st);
SysError StatFd(int fd, struct stat& st);
SysError StatPath(const QByteArray& path, bool followLink, struct stat& st);

}  // namespace qv::sys
