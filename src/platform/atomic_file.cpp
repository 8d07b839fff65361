#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "platform/posix_fs.h"
#include "platform/system_stat.h"
#include "util/test_hook.h"

namespace qv {
namespace {

// Flushes fd to disk.
SysError Sync(int fd) {
  return sys::RetryEintr([fd] { return ::fsync(fd); }) == 0 ? SysError()
                                                            : SysError::FromErrno("fsync");
}

// Saves of one file from several threads follow one another, each from its temporary file
// to the flush of the folder: the save that begins last replaces the file last. Saves of
// different files never wait for each other: saves at the end of a run go side by side.
class SaveTurn {
 public:
  explicit SaveTurn(const QByteArray& file) : file_(file) {
    {
      const std::lock_guard<std::mutex> held(TableLock());
      entry_ = &Table()[file_];
      ++entry_->users;
    }
    entry_->turn.lock();
  }
  ~SaveTurn() {
    entry_->turn.unlock();
    const std::lock_guard<std::mutex> held(TableLock());
    if (--entry_->users == 0) Table().erase(file_);
  }
  SaveTurn(const SaveTurn&) = delete;
  SaveTurn& operator=(const SaveTurn&) = delete;

 private:
  struct Entry {
    std::mutex turn;
    int users = 0;  // saves holding or waiting for the turn; guarded by the table's lock
  };
  // The files with a save under way; a map's entries stay where they are while others come
  // and go.
  static std::map<QByteArray, Entry>& Table() {
    static std::map<QByteArray, Entry> table;
    return table;
  }
  static std::mutex& TableLock() {
    static std::mutex lock;
    return lock;
  }

  QByteArray file_;
  Entry* entry_ = nullptr;
};

TestHook g_saveHook;

// The file a chain of symbolic links ends at (path itself when it is no link), so that a
// link is written through rather than replaced. ELOOP for a chain longer than the kernel
// would follow.
SysError ResolveLinks(const QByteArray& path, QByteArray& resolved) {
  constexpr int kMaxLinks = 40;
  QByteArray current = path;
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    struct stat st {};
    if (sys::StatPath(current, false, st) != 0 || !S_ISLNK(st.st_mode)) {
      resolved = current;
      return {};
    }
    QByteArray link;
    if (const SysError err = sys::ReadLinkAt(AT_FDCWD, current, link)) return err;
    if (link.isEmpty()) return SysError::Of(ENOENT, "readlinkat");
    if (!link.startsWith('/')) {
      const qsizetype slash = current.lastIndexOf('/');
      link = (slash < 0 ? QByteArray() : current.left(slash + 1)) + link;
    }
    current = link;
  }
  return SysError::Of(ELOOP, "readlinkat");
}

// The folder part and the name part of a path.
QByteArray FolderOf(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  if (slash < 0) return QByteArrayLiteral(".");
  return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}
QByteArray NameOf(const QByteArray& path) { return path.mid(path.lastIndexOf('/') + 1); }

// ".<name>.<8 hex digits>.tmp": the temporary file of a save of <name>.
QByteArray TempFileName(const QByteArray& name, quint32 number) {
  return '.' + name + '.' + QByteArray::number(number, 16).rightJustified(8, '0') + ".tmp";
}

bool IsTempFileName(const QByteArray& candidate, const QByteArray& name) {
  const QByteArray prefix = '.' + name + '.';
  if (candidate.size() != prefix.size() + 12 || !candidate.startsWith(prefix) ||
      !candidate.endsWith(".tmp"))
    return false;
  for (qsizetype i = prefix.size(); i < prefix.size() + 8; ++i) {
    const char c = candidate[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A save holds an exclusive flock on its temporary file from its creation until the file is
// renamed or removed; the kernel drops it when the saving process dies, whatever the way.
// So a temporary file that can be locked is one whose save ended without it: a leftover.
// False also when the lock cannot be told (a file system without flock).
bool IsAbandoned(int folder, const QByteArray& name, const struct stat& seen) {
  sys::Fd fd;
  // Read-write where the mode allows it: NFS lends exclusive flocks only to writers.
  SysError err = sys::OpenFileAt(folder, name, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0, fd);
  if (err == EACCES)
    err = sys::OpenFileAt(folder, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0, fd);
  struct stat opened {};
  if (err || sys::StatFd(fd.get(), opened) != 0 || !SameFile(opened, seen)) return false;
  if (sys::RetryEintr([&fd] { return ::flock(fd.get(), LOCK_EX | LOCK_NB); }) != 0) return false;
  // Still the file locked: a save that ended between the look and the lock renamed it away.
  struct stat now {};
  return sys::StatAt(folder, name, now) == 0 && SameFile(now, opened);
}

// The temporary files of saves of file in its folder.
int RemoveLeftoversBeside(const QByteArray& file) {
  const QByteArray name = NameOf(file);
  sys::Fd folder;
  std::vector<sys::DirEntry> entries;
  if (sys::OpenPath(FolderOf(file), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, folder) != 0 ||
      sys::ListNames(folder.get(), entries) != 0)
    return 0;
  int removed = 0;
  for (const sys::DirEntry& e : entries) {
    if (!IsTempFileName(e.name, name)) continue;
    struct stat st {};
    // Only a regular file of this user's: never a link, a folder or somebody else's file.
    if (sys::StatAt(folder.get(), e.name, st) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    // Never the temporary file of a save under way, in this process or another.
    if (!IsAbandoned(folder.get(), e.name, st)) continue;
    if (sys::UnlinkAt(folder.get(), e.name) == 0) ++removed;
  }
  return removed;
}

// Creates the temporary file of a save of name in folder, locked (see IsAbandoned).
SysError CreateTempFile(int folder, const QByteArray& name, QByteArray& temp, sys::Fd& out) {
  SysError err = SysError::Of(EEXIST, "openat");
  for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
    temp = TempFileName(name, QRandomGenerator::global()->generate());
    err = sys::OpenFileAt(folder, temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600, out);
    if (err) continue;
    // A file system without flock leaves the file unlocked; cleanups then keep it. A cleanup
    // that took the file for a leftover between its creation and the lock holds the lock or
    // has removed the file: another name is taken.
    const bool taken =
        sys::RetryEintr([&out] { return ::flock(out.get(), LOCK_EX | LOCK_NB); }) != 0 &&
        errno == EWOULDBLOCK;
    struct stat created {};
    struct stat named {};
    if (const SysError statErr = sys::StatFd(out.get(), created)) return statErr;
    if (taken || sys::StatAt(folder, temp, named) != 0 || !SameFile(created, named)) {
      out.Reset();
      err = SysError::Of(EEXIST, "openat");
    }
  }
  return err;
}

}  // namespace

SysError WriteFileAtomically(const QString& path, const QByteArray& data, bool ownerOnly,
                             LinkAtPath link) {
  QByteArray target = QFile::encodeName(path);
  // A link is written through to the file it names, in that file's folder.
  if (link == LinkAtPath::WriteThrough) {
    if (const SysError err = ResolveLinks(QFile::encodeName(path), target)) return err;
  }
  const QByteArray dir = FolderOf(target);
  struct stat st {};
  const bool exists = sys::StatPath(target, false, st) == 0 && !S_ISLNK(st.st_mode);
  // A file the user made read-only is not replaced: renaming over it would ignore its mode.
  if (exists && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)) return SysError::Of(EACCES, "save");
  mode_t mode = 0666;
  if (ownerOnly) {
    mode = 0600;
  } else if (exists) {
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }

  // Everything below happens in the folder opened once: the temporary file, the rename
  // and the folder's flush all name the same folder, whatever its path does meanwhile.
  sys::Fd folder;
  if (const SysError err = sys::OpenPath(dir, O_RDONLY | O_DIRECTORY, 0, folder)) return err;
  const QByteArray name = NameOf(target);
  const SaveTurn saving(target);
  QByteArray temp;
  sys::Fd out;
  SysError err = CreateTempFile(folder.get(), name, temp, out);
  if (err) return err;
  // The lock lasts until the file has its name or is gone: this descriptor shares it.
  const sys::Fd lock(::fcntl(out.get(), F_DUPFD_CLOEXEC, 0));

  err = sys::WriteAll(out.get(), data.constData(), static_cast<size_t>(data.size()));
  if (!err) err = sys::ChmodFd(out.get(), mode);
  if (!err) {
    g_saveHook();
    err = Sync(out.get());
  }
  if (const SysError closeErr = sys::CloseReporting(out.Release()); closeErr && !err)
    err = closeErr;
  if (!err) err = sys::RenameAt(folder.get(), temp, folder.get(), name, false);
  if (err) {
    sys::UnlinkAt(folder.get(), temp);
    return err;
  }
  Sync(folder.get());
  return {};
}

void SetSaveHook(std::function<void()> hook) { g_saveHook.Set(std::move(hook)); }

int RemoveLeftoverTempFiles(const QString& path) {
  const QByteArray file = QFile::encodeName(path);
  int removed = RemoveLeftoversBeside(file);
  // The saves of a link went to the folder of the file it names.
  QByteArray target;
  if (ResolveLinks(file, target) == 0 && target != file) removed += RemoveLeftoversBeside(target);
  return removed;
}

}  // namespace qv
