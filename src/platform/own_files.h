#pragma once
// Files and folders named by whole paths, for what the program keeps outside a job's roots
// (its settings and autostart entry, run logs, desktop links, archives it looks at) and for
// the user's own folders. Links are followed, as a user's path would be, but for RemoveFile,
// which removes a link itself.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <optional>

namespace qv {

// The user's home folder.
QString HomeFolder();
// The per-user configuration folder ($XDG_CONFIG_HOME, else ~/.config), without a trailing "/".
QString UserConfigFolder();
// The per-user runtime folder ($XDG_RUNTIME_DIR); empty when there is none.
QString UserRuntimeFolder();
// The current folder.
QString CurrentFolder();

// The path made absolute against the current folder, "." and ".." resolved as text.
QString AbsolutePath(const QString& path);
// The absolute path of the folder that holds path.
QString AbsoluteParent(const QString& path);

// True when something is at path.
bool PathExists(const QString& path);
// True when path is a folder.
bool IsFolder(const QString& path);
// True when path is a file (not a folder or a device).
bool IsFile(const QString& path);
// True when path is a file its owner, group or others may execute.
bool IsExecutableFile(const QString& path);
// The size of the file at path; 0 when there is none.
qint64 PathSize(const QString& path);
// The file of that name that the search path (PATH) finds first; empty when none.
QString FindProgram(const QString& name);

// Creates the folder with its missing parents; true when it is there afterwards.
bool MakeFolderPath(const QString& folder);
// Removes a file or a link (never a folder); true when it was removed.
bool RemoveFile(const QString& path);
// Gives the file rwxr--r--; true on success.
bool MakeOwnerExecutable(const QString& path);

// The names of the files (not folders) in folder that match one of patterns ("*.txt"),
// hidden ones included when withHidden, by name.
QStringList FileNamesIn(const QString& folder, const QStringList& patterns, bool withHidden);

// Up to count bytes from the start of the file; empty when it does not open.
QByteArray ReadFileStart(const QString& path, qint64 count);
// The size of a file that opens for reading and gives its first byte; nothing otherwise.
std::optional<qint64> ReadableFileSize(const QString& path);

// Runs work while holding the lock file at lockPath, which programs that save the same file
// take in turns; false (work not run) when the lock cannot be taken.
bool WithLockFile(const QString& lockPath, const std::function<void()>& work);

}  // namespace qv
