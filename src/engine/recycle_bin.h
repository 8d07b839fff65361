#pragma once
// Sending files and folders to the trash (the freedesktop.org trash of the user).
#include <QString>

namespace qv {

// Moves one file or link (the link itself) to the trash; a path ending with "/" goes to
// ApiRecycleFolder. LastApiError is 0 on success; true on success.
bool ApiRecycleFile(const QString& path);

// Moves a folder to the trash. An empty path does nothing; a mount point is refused
// (LastApiError -1); otherwise the folder is made writable and moved. True on success.
bool ApiRecycleFolder(const QString& path);

}  // namespace qv
