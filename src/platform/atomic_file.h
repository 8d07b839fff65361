#pragma once
// Files the program writes for itself are replaced whole or not at all.
#include <QByteArray>
#include <QString>
#include <functional>

#include "util/sys_error.h"

namespace qv {

// Writes data to a new temporary file ".<name>.<8 hex digits>.tmp" in the target's folder,
// locked while the save lasts, flushes it to disk and renames it over the target, then
// flushes the folder, all on the calling thread. The previous file stays untouched when
// anything fails. Saves of one file on several threads take turns: the last to begin wins;
// saves of different files go on at once.
// A symbolic link is written through: the file at the end of its chain is replaced, in that
// file's folder, and the link stays. A file without the owner's write permission is not
// replaced (EACCES). ownerOnly gives the file mode 0600; otherwise an existing file keeps its
// mode and a new one gets 0666 less the umask. Returns the failure (its errno value and the
// call that failed).
// LinkAtPath::Replace is for scratch files in shared places: a link standing at the path
// is replaced by the file and nothing it names is touched.
enum class LinkAtPath { WriteThrough, Replace };
SysError WriteFileAtomically(const QString& path, const QByteArray& data, bool ownerOnly = false,
                             LinkAtPath link = LinkAtPath::WriteThrough);

// Tests: a function that every save calls while it holds its temporary file, written and
// not yet flushed; empty: none.
void SetSaveHook(std::function<void()> hook);

// Removes the temporary files that saves of path left when the program was killed during a
// save, in its folder and, for a link, in the folder of the file it names: regular files of
// this user named as above, nothing else. A save holds a lock on its temporary file until
// it ends, so the file of a save under way (in any process) is never taken: safe at any
// time. Returns how many were removed.
int RemoveLeftoverTempFiles(const QString& path);

}  // namespace qv
