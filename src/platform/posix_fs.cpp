#include "platform/posix_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/system_stat.h"
#include "util/name_codec.h"

namespace qv::sys {

namespace {

// The errno of a failed call, never 0.
int Err() { return errno != 0 ? errno : EIO; }

FileStatus StatusOf(const struct stat& st) {
  FileStatus s;
  s.id = {static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
  s.mode = st.st_mode;
  s.links = static_cast<quint64>(st.st_nlink);
  s.owner = st.st_uid;
  s.size = static_cast<qint64>(st.st_size);
  s.accessedNs = qint64(st.st_atim.tv_sec) * 1000000000 + st.st_atim.tv_nsec;
  s.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return s;
}

static_assert(FileStatus::kTypeMask == S_IFMT && FileStatus::kTypeFolder == S_IFDIR &&
              FileStatus::kTypeLink == S_IFLNK && FileStatus::kTypeRegular == S_IFREG);
static_assert(kModeOwnerAll == S_IRWXU && kModeOwnerRead == S_IRUSR && kModeOwnerWrite == S_IWUSR &&
              kModeOwnerExecute == S_IXUSR);

// A time for utimensat: nanoseconds since 1970 UTC, or none (kKeepTime).
timespec TimeOf(qint64 ns) {
  timespec t{};
  if (ns == kKeepTime) {
    t.tv_nsec = UTIME_OMIT;
    return t;
  }
  qint64 seconds = ns / 1000000000;
  qint64 rest = ns % 1000000000;
  if (rest < 0) {  // before 1970: the nanoseconds count forward from the second before
    rest += 1000000000;
    seconds -= 1;
  }
  t.tv_sec = static_cast<time_t>(seconds);
  t.tv_nsec = static_cast<long>(rest);
  return t;
}

// The failure of the call op that has just failed.
SysError Fail(const char* op) { return SysError::Of(Err(), op); }
// The outcome of a call that gives 0 on success.
SysError Done(int result, const char* op) { return result == 0 ? SysError() : Fail(op); }

SysResult<FileStatus> StatusOrError(int result, const struct stat& st, const char* op) {
  if (result != 0) return Fail(op);
  return StatusOf(st);
}

// ELOOP, the answer of O_NOFOLLOW to a link, as the refusal of anything but a folder.
SysError NoLinkAsFolder(SysError err) {
  return err.code() == ELOOP ? SysError::Of(ENOTDIR, err.op()) : err;
}

SysError OpenAt(int dirFd, const char* name, int flags, mode_t mode, Fd& out) {
  const int fd = RetryEintr([&] { return ::openat(dirFd, name, flags | O_CLOEXEC, mode); });
  if (fd < 0) return Fail("openat");
  out.Reset(fd);
  return {};
}

}  // namespace

void Fd::Reset(int fd) {
  // An error from this close is lost; where it matters, the descriptor is released and given to
  // CloseReporting. fd must not be the one already held, which would be closed and then kept.
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

SysError OpenFolderPath(const QString& path, bool followLink, Fd& out) {
  QString p = path.isEmpty() ? QStringLiteral(".") : path;
  if (!followLink) {
    while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
  }
  int flags = O_RDONLY | O_DIRECTORY;
  if (!followLink) flags |= O_NOFOLLOW;
  return NoLinkAsFolder(OpenAt(AT_FDCWD, NameToBytes(p).constData(), flags, 0, out));
}

SysError OpenParentPath(const QString& path, Fd& dir, QByteArray& name) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  const QString parent = slash < 0    ? QString()
                         : slash == 0 ? QStringLiteral("/")
                                      : path.left(slash);
  name = NameToBytes(path.mid(slash + 1));
  return OpenFolderPath(parent, true, dir);
}

SysError OpenFolderAt(int dirFd, const QByteArray& name, Fd& out) {
  return NoLinkAsFolder(
      OpenAt(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0, out));
}

SysError OpenFolderBelow(const QString& base, const QString& path, Fd& out) {
  const QString top = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
  if (base.isEmpty() || !path.startsWith(top)) return SysError::Of(EINVAL, "openat");
  const QStringList parts = path.mid(top.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (parts.contains(QStringLiteral(".")) || parts.contains(QStringLiteral("..")))
    return SysError::Of(EINVAL, "openat");
  Fd folder;
  if (const SysError err = OpenFolderPath(top, true, folder)) return err;
  for (const QString& part : parts) {
    Fd next;
    if (const SysError err = OpenFolderAt(folder.get(), NameToBytes(part), next)) return err;
    folder = std::move(next);
  }
  out = std::move(folder);
  return {};
}

SysError OpenFileAt(int dirFd, const QByteArray& name, int flags, mode_t mode, Fd& out) {
  return OpenAt(dirFd, name.constData(), flags | O_NOFOLLOW, mode, out);
}

SysError StatAt(int dirFd, const QByteArray& name, struct stat& st) {
  return Done(::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW), "fstatat");
}

SysError StatFd(int fd, struct stat& st) { return Done(::fstat(fd, &st), "fstat"); }

SysResult<FileStatus> StatAt(int dirFd, const QByteArray& name) {
  struct stat st;
  return StatusOrError(::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW), st, "fstatat");
}

SysResult<FileStatus> StatFd(int fd) {
  struct stat st;
  return StatusOrError(::fstat(fd, &st), st, "fstat");
}

SysResult<FileId> IdOf(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return Fail("fstat");
  return FileId{static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
}

SysError MakeFolderAt(int dirFd, const QByteArray& name, mode_t mode) {
  return Done(::mkdirat(dirFd, name.constData(), mode), "mkdirat");
}

SysError UnlinkAt(int dirFd, const QByteArray& name) {
  return Done(::unlinkat(dirFd, name.constData(), 0), "unlinkat");
}

SysError RemoveFolderAt(int dirFd, const QByteArray& name) {
  return Done(::unlinkat(dirFd, name.constData(), AT_REMOVEDIR), "unlinkat");
}

SysError RemoveTreeAt(int dirFd, const QByteArray& name) {
  struct stat st;
  if (const SysError err = StatAt(dirFd, name, st)) return err == ENOENT ? SysError() : err;
  if (!S_ISDIR(st.st_mode)) {
    const SysError err = UnlinkAt(dirFd, name);
    return err == ENOENT ? SysError() : err;
  }
  Fd folder;
  if (const SysError err = OpenFolderAt(dirFd, name, folder)) return err;
  std::vector<DirEntry> entries;
  if (const SysError err = ListNames(folder.get(), entries)) return err;
  SysError result;
  for (const DirEntry& e : entries)
    if (const SysError err = RemoveTreeAt(folder.get(), e.name); err && result.ok()) result = err;
  folder.Reset();
  if (result) return result;
  const SysError err = RemoveFolderAt(dirFd, name);
  return err == ENOENT ? SysError() : err;
}

SysError OpenAnonymousFileAt(int dirFd, mode_t mode, Fd& out) {
  // Naming such a file goes through /proc (linkat with AT_EMPTY_PATH needs a privilege).
  static const bool procThere = ::access("/proc/self/fd", X_OK) == 0;
  if (!procThere) return SysError::Of(EOPNOTSUPP, "openat");
  const SysError err = OpenAt(dirFd, ".", O_WRONLY | O_TMPFILE, mode, out);
  if (err == EISDIR || err == EINVAL || err == ENOENT)
    return SysError::Of(EOPNOTSUPP, "openat");  // not supported
  return err;
}

SysError LinkFdAt(int fd, int dirFd, const QByteArray& name) {
  char proc[64];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  return Done(::linkat(AT_FDCWD, proc, dirFd, name.constData(), AT_SYMLINK_FOLLOW), "linkat");
}

SysError HardLinkAt(int fromDir, const QByteArray& from, int toDir, const QByteArray& to) {
  return Done(::linkat(fromDir, from.constData(), toDir, to.constData(), 0), "linkat");
}

SysError RenameAt(int fromDir, const QByteArray& from, int toDir, const QByteArray& to,
                  bool noReplace) {
  if (!noReplace)
    return Done(::renameat(fromDir, from.constData(), toDir, to.constData()), "renameat");
  if (::renameat2(fromDir, from.constData(), toDir, to.constData(), RENAME_NOREPLACE) == 0)
    return {};
  const SysError err = Fail("renameat2");
  if (err != EINVAL && err != ENOSYS && err != ENOTSUP) return err;
  // Without the flag: a hard link never replaces a name; the old name then goes.
  if (::linkat(fromDir, from.constData(), toDir, to.constData(), 0) == 0) {
    ::unlinkat(fromDir, from.constData(), 0);
    return {};
  }
  const SysError linkErr = Fail("linkat");
  if (linkErr == EEXIST) return linkErr;
  // No hard links either (FAT): look, then rename; the gap is as small as it can be here.
  struct stat st;
  if (::fstatat(toDir, to.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
    return SysError::Of(EEXIST, "renameat");
  return Done(::renameat(fromDir, from.constData(), toDir, to.constData()), "renameat");
}

SysError ReadLinkAt(int dirFd, const QByteArray& name, QByteArray& target) {
  qsizetype capacity = 256;
  for (;;) {
    target.resize(capacity);
    const ssize_t n =
        ::readlinkat(dirFd, name.constData(), target.data(), static_cast<size_t>(capacity));
    if (n < 0) {
      const SysError err = Fail("readlinkat");
      target.clear();
      return err;
    }
    if (n < capacity) {
      target.truncate(n);
      return {};
    }
    if (capacity >= 65536) {
      target.clear();
      return SysError::Of(ENAMETOOLONG, "readlinkat");
    }
    capacity *= 4;
  }
}

SysError MakeLinkAt(const QByteArray& target, int dirFd, const QByteArray& name) {
  return Done(::symlinkat(target.constData(), dirFd, name.constData()), "symlinkat");
}

SysError ChmodAt(int dirFd, const QByteArray& name, mode_t mode) {
  struct stat st;
  if (const SysError err = StatAt(dirFd, name, st)) return err;
  if (S_ISLNK(st.st_mode)) return {};
  // Through a descriptor of the object itself, so that a swap in the meantime changes
  // nothing else: O_PATH opens neither data nor a link's target.
  Fd fd;
  if (const SysError err = OpenAt(dirFd, name.constData(), O_PATH | O_NOFOLLOW, 0, fd)) return err;
  struct stat now;
  if (const SysError err = StatFd(fd.get(), now)) return err;
  if (S_ISLNK(now.st_mode)) return {};
  char proc[64];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd.get());
  if (::chmod(proc, mode) == 0) return {};
  const SysError err = Fail("chmod");
  if (err != ENOENT) return err;
  // Without /proc: the object is no link (checked above).
  return Done(::fchmodat(dirFd, name.constData(), mode, 0), "fchmodat");
}

SysError ChmodFd(int fd, mode_t mode) { return Done(::fchmod(fd, mode), "fchmod"); }

SysError SetTimesAt(int dirFd, const QByteArray& name, qint64 accessedNs, qint64 modifiedNs) {
  const timespec times[2] = {TimeOf(accessedNs), TimeOf(modifiedNs)};
  return Done(::utimensat(dirFd, name.constData(), times, AT_SYMLINK_NOFOLLOW), "utimensat");
}

SysError ListNames(int dirFd, std::vector<DirEntry>& out) {
  out.clear();
  const SysError err = ForEachName(dirFd, [&](const char* name, size_t length, unsigned char type) {
    out.push_back({QByteArray(name, static_cast<qsizetype>(length)), type});
    return SysError();
  });
  if (err) out.clear();
  return err;
}

SysError ForEachName(int dirFd,
                     const std::function<SysError(const char*, size_t, unsigned char)>& visit) {
  // A listing of its own: readdir moves the descriptor it reads.
  Fd list;
  if (const SysError err = OpenAt(dirFd, ".", O_RDONLY | O_DIRECTORY, 0, list)) return err;
  DIR* dir = ::fdopendir(list.get());
  if (dir == nullptr) return Fail("fdopendir");
  list.Release();
  SysError err;
  for (;;) {
    errno = 0;
    const dirent* d = ::readdir(dir);
    if (d == nullptr) {
      err = SysError::Of(errno, "readdir");
      break;
    }
    const char* n = d->d_name;
    if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) continue;
    if ((err = visit(n, std::strlen(n), d->d_type))) break;
  }
  ::closedir(dir);
  return err;
}

SysError WriteAll(int fd, const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t w = RetryEintr([&] { return ::write(fd, data + done, size - done); });
    if (w < 0) return Fail("write");
    if (w == 0) return SysError::Of(ENOSPC, "write");
    done += static_cast<size_t>(w);
  }
  return {};
}

SysResult<size_t> ReadUpTo(int fd, char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t r = RetryEintr([&] { return ::read(fd, data + done, size - done); });
    if (r < 0) return Fail("read");
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return done;
}

SysError OpenPath(const QByteArray& path, int flags, mode_t mode, Fd& out) {
  return OpenAt(AT_FDCWD, path.constData(), flags, mode, out);
}

SysError OpenRegularFile(const QByteArray& path, Fd& out) {
  Fd fd;
  if (const SysError err = OpenPath(path, O_RDONLY | O_NONBLOCK | O_NOCTTY, 0, fd)) return err;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return Fail("fstat");
  if (!S_ISREG(st.st_mode)) return SysError::Of(S_ISDIR(st.st_mode) ? EISDIR : EINVAL, "open");
  out = std::move(fd);
  return {};
}

SysResult<FileStatus> StatPath(const QByteArray& path, bool followLink) {
  struct stat st;
  return StatusOrError(StatPath(path, followLink, st) ? -1 : 0, st, "fstatat");
}

SysError StatPath(const QByteArray& path, bool followLink, struct stat& st) {
  const int flags = followLink ? 0 : AT_SYMLINK_NOFOLLOW;
  return Done(::fstatat(AT_FDCWD, path.constData(), &st, flags), "fstatat");
}

SysError UnlinkPath(const QByteArray& path) { return Done(::unlink(path.constData()), "unlink"); }

QByteArray RealPath(const QByteArray& path) {
  // With a null buffer realpath allocates the result, which has to be freed here.
  char* resolved = ::realpath(path.constData(), nullptr);
  if (resolved == nullptr) return {};
  QByteArray result(resolved);
  ::free(resolved);
  return result;
}

SysError CloseReporting(int fd) {
  if (::close(fd) != 0 && errno != EINTR) return Fail("close");
  return {};
}

SysError SetTimesFd(int fd, qint64 accessedNs, qint64 modifiedNs) {
  const timespec times[2] = {TimeOf(accessedNs), TimeOf(modifiedNs)};
  return Done(::futimens(fd, times), "futimens");
}

qint64 CoarseMonotonicNs() {
  timespec t;
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  // Nanoseconds from an unspecified starting point, so only differences between two readings mean
  // anything.
  return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Length 0 covers the file to its end. This is only a hint, so its result is ignored.
void AdviseSequential(int fd) { ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL); }

SysError ReadAt(int fd, qint64 offset, char* data, size_t size, size_t& done) {
  done = 0;
  while (done < size) {
    const ssize_t n = RetryEintr(
        [&] { return ::pread(fd, data + done, size - done, off_t(offset + qint64(done))); });
    if (n < 0) return Fail("pread");
    if (n == 0) break;
    done += size_t(n);
  }
  return {};
}

}  // namespace qv::sys
