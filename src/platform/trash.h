#pragma once
// Sending files and folders to the trash (the freedesktop.org trash of the user).
#include <QByteArray>
#include <QString>

#include "util/sys_error.h"

namespace qv {

// Moves the entry name of the open folder dirFd (a file, a link itself, or a folder with all
// its content) to the user's trash without following any link: the trash of the entry's own
// volume, as the freedesktop.org trash defines it (the home trash when the entry lies on the
// home volume, else the volume's top-level trash folder). path is the entry's full path,
// recorded in the trash so that the entry can be put back. A folder is made writable first;
// a mount point is refused (-1). Nothing is ever copied or deleted. Returns the error (EXDEV
// when the volume has no trash the user may use).
SysError ApiRecycleAt(int dirFd, const QByteArray& name, const QString& path);

// Moves one file or link (the link itself) to the trash; a path ending with "/" goes to
// ApiRecycleFolder. Links in the folders of the path are followed. Returns the error; an
// empty path is refused (-1).
SysError ApiRecycleFile(const QString& path);

// Moves a folder to the trash: true once moved. An empty path names nothing and does nothing
// (false, no error); a mount point is refused (error -1); otherwise the folder is made
// writable and moved.
SysResult<bool> ApiRecycleFolder(const QString& path);

}  // namespace qv
