#pragma once
// The POSIX calls below a job's roots, in one place. Every call works relative to an open
// folder descriptor and never follows a symbolic link in the name it is given, so a folder
// opened once stays the folder worked in even when its name is swapped for a link, and no
// path length limit applies. Names are raw bytes (name_codec.h turns them into text).
// Functions return the failure (sys_error.h: the errno value and the call that failed), or
// nothing that tests true; signals never interrupt them.
#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <cerrno>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "platform/file_status.h"
#include "util/sys_error.h"

namespace qv::sys {

// Repeats a call that a signal interrupted (-1 with EINTR).
template <typename Call>
auto RetryEintr(Call&& call) {
  for (;;) {
    auto r = call();
    if (r == -1 && errno == EINTR) continue;
    return r;
  }
}

// An open descriptor owned by this object, closed when it goes.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int Release() { return std::exchange(fd_, -1); }
  void Reset(int fd = -1);

 private:
  int fd_ = -1;
};

// Opens a folder named by a path (a job's root, a folder the user chose): links in the path
// are followed when followLink (a trailing "/" is kept then), else the last component must
// not be a link. An empty path is the current folder.
SysError OpenFolderPath(const QString& path, bool followLink, Fd& out);
// Opens the folder that holds the last component of path (links in the folders of the path
// are followed: the path is the caller's) and gives that component's name; path has no
// trailing "/". An entry of the current folder is named without a folder.
SysError OpenParentPath(const QString& path, Fd& dir, QByteArray& name);
// Opens the folder name inside the open folder dirFd; a link or anything but a folder is
// refused (ENOTDIR).
SysError OpenFolderAt(int dirFd, const QByteArray& name, Fd& out);
// Opens the folder path that lies below the folder base (a path of the user's, whose links
// are followed): every component below base is opened in the one above it, never through a
// link; "." and ".." are refused (EINVAL), and so is a path not below base.
SysError OpenFolderBelow(const QString& base, const QString& path, Fd& out);
// Opens a file inside dirFd with open(2) flags (O_NOFOLLOW and O_CLOEXEC are always added).
SysError OpenFileAt(int dirFd, const QByteArray& name, int flags, mode_t mode, Fd& out);

// The status of name inside dirFd (of the link itself for a link).
SysResult<FileStatus> StatAt(int dirFd, const QByteArray& name);
SysResult<FileStatus> StatFd(int fd);
SysResult<FileId> IdOf(int fd);

SysError MakeFolderAt(int dirFd, const QByteArray& name, mode_t mode);
SysError UnlinkAt(int dirFd, const QByteArray& name);        // a file or a link
SysError RemoveFolderAt(int dirFd, const QByteArray& name);  // an empty folder
// Removes name inside dirFd with everything below it; links in it are removed, never
// entered. No failure when nothing of it is left.
SysError RemoveTreeAt(int dirFd, const QByteArray& name);
// Opens a file without a name in the open folder dirFd (O_TMPFILE): it takes a name only
// through LinkFdAt, and vanishes with its descriptor otherwise, a kill included. EOPNOTSUPP
// where the file system or the system has no such files.
SysError OpenAnonymousFileAt(int dirFd, mode_t mode, Fd& out);
// Gives the open file fd the name name in dirFd; an existing name is never replaced (EEXIST).
SysError LinkFdAt(int fd, int dirFd, const QByteArray& name);
// Gives the entry from of fromDir (a link itself, never its target) the further name to in
// toDir; an existing name is never replaced (EEXIST).
SysError HardLinkAt(int fromDir, const QByteArray& from, int toDir, const QByteArray& to);

// Renames inside or across open folders. noReplace: an existing target is never replaced
// (EEXIST), on file systems without that flag too.
SysError RenameAt(int fromDir, const QByteArray& from, int toDir, const QByteArray& to,
                  bool noReplace);
SysError ReadLinkAt(int dirFd, const QByteArray& name, QByteArray& target);
SysError MakeLinkAt(const QByteArray& target, int dirFd, const QByteArray& name);
// Sets the permission bits of name inside dirFd; a link is left alone (no failure).
SysError ChmodAt(int dirFd, const QByteArray& name, mode_t mode);
SysError ChmodFd(int fd, mode_t mode);
// Access and last-write times of name itself (a link's own times), in nanoseconds since
// 1970 UTC (earlier times are negative); kKeepTime leaves that time as it is.
constexpr qint64 kKeepTime = std::numeric_limits<qint64>::min();
SysError SetTimesAt(int dirFd, const QByteArray& name, qint64 accessedNs, qint64 modifiedNs);

// One entry of a folder's listing: its name and its kind from the listing (DT_*).
struct DirEntry {
  QByteArray name;
  unsigned char type = 0;
};
// The names of the open folder dirFd ("." and ".." left out), in the order the file system
// gives them. The descriptor itself is not moved on.
SysError ListNames(int dirFd, std::vector<DirEntry>& out);
// As ListNames, handing each name (NUL-terminated, its length, its DT_* kind) to visit; a
// visit that returns a failure ends the listing with it.
SysError ForEachName(int dirFd,
                     const std::function<SysError(const char*, size_t, unsigned char)>& visit);

// By path: the user's own paths and the program's own files (below a job's roots the calls
// above, relative to open folders, are the ones to use). Each gives its failure.
// open(2) of path with its flags (O_CLOEXEC is always added).
SysError OpenPath(const QByteArray& path, int flags, mode_t mode, Fd& out);
// Opens path for reading without waiting on a fifo or taking a terminal, and keeps it only
// when it is a regular file (EISDIR for a folder, EINVAL for anything else).
SysError OpenRegularFile(const QByteArray& path, Fd& out);
SysResult<FileStatus> StatPath(const QByteArray& path, bool followLink);
SysError UnlinkPath(const QByteArray& path);
// The path with every link, "." and ".." resolved; empty when it cannot be resolved.
QByteArray RealPath(const QByteArray& path);

// Closes fd, which is gone afterwards in every case; the error a file system reports only
// at the close (a failed write), else 0. An interrupted close has closed.
SysError CloseReporting(int fd);
// Access and last-write times of the open file fd, as SetTimesAt.
SysError SetTimesFd(int fd, qint64 accessedNs, qint64 modifiedNs);
// A monotonic clock cheap enough to read for every file (a few milliseconds coarse).
qint64 CoarseMonotonicNs();
// Tells the system that fd will be read from start to end.
void AdviseSequential(int fd);
// Reads up to size bytes at offset (fewer only at the end of the file) into data; done is
// the count read.
SysError ReadAt(int fd, qint64 offset, char* data, size_t size, size_t& done);

// Writes every byte; ENOSPC when the disk takes no more.
SysError WriteAll(int fd, const char* data, size_t size);
// Reads up to size bytes, fewer only at the end of the file; the count.
SysResult<size_t> ReadUpTo(int fd, char* data, size_t size);

}  // namespace qv::sys
