#include "platform/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <chrono>
#include <climits>
#include <future>
#include <map>
#include <thread>
#include <vector>

#include "platform/posix_fs.h"
#include "util/pump.h"

namespace qv {
namespace {

int WriteAll(int fd, const char* data, qint64 size) {
  return sys::WriteAll(fd, data, static_cast<size_t>(size));
}

// Flushes fd to disk on a worker thread while the UI thread keeps pumping events: after a
// large copy the flush can wait seconds for the disk, and the window must stay alive.
int SyncWhilePumping(int fd) {
  // Nothing to keep alive: no thread is needed.
  if (!HasPumpHook()) return sys::RetryEintr([fd] { return ::fsync(fd); }) == 0 ? 0 : errno;
  std::packaged_task<int()> task([fd] { return ::fsync(fd) == 0 ? 0 : errno; });
  std::future<int> result = task.get_future();
  std::thread worker(std::move(task));
  // Pump at least once, so that a slow disk and a fast one behave alike.
  PumpMessages();
  while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) PumpMessages();
  worker.join();
  return result.get();
}

// Saves of one file may nest (an event handled while a save waits for the disk can save
// the same file again). Each save takes a ticket; a save whose newer sibling has already
// replaced the file drops its own, older content instead of renaming it over.
std::map<QByteArray, quint64>& CommittedTickets() {
  static std::map<QByteArray, quint64> tickets;
  return tickets;
}
quint64 NextTicket() {
  static quint64 counter = 0;
  return ++counter;
}

// The file a chain of symbolic links ends at (path itself when it is no link), so that a
// link is written through rather than replaced. ELOOP for a chain longer than the kernel
// would follow.
int ResolveLinks(const QByteArray& path, QByteArray& resolved) {
  constexpr int kMaxLinks = 40;
  QByteArray current = path;
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    struct stat st {};
    if (::lstat(current.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      resolved = current;
      return 0;
    }
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(current.constData(), buffer, sizeof buffer);
    if (n < 0) return errno;
    if (static_cast<size_t>(n) >= sizeof buffer) return ENAMETOOLONG;
    QByteArray link(buffer, n);
    if (link.isEmpty()) return ENOENT;
    if (!link.startsWith('/')) {
      const qsizetype slash = current.lastIndexOf('/');
      link = (slash < 0 ? QByteArray() : current.left(slash + 1)) + link;
    }
    current = link;
  }
  return ELOOP;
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

// The temporary files of saves of file in its folder.
int RemoveLeftoversBeside(const QByteArray& file) {
  const QByteArray name = NameOf(file);
  const int dfd = ::open(FolderOf(file).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return 0;
  DIR* folder = ::fdopendir(dfd);
  if (!folder) {
    ::close(dfd);
    return 0;
  }
  std::vector<QByteArray> leftovers;
  while (const dirent* entry = ::readdir(folder)) {
    const QByteArray candidate(entry->d_name);
    if (IsTempFileName(candidate, name)) leftovers.push_back(candidate);
  }
  int removed = 0;
  for (const QByteArray& candidate : leftovers) {
    struct stat st {};
    // Only a regular file of this user's: never a link, a folder or somebody else's file.
    if (::fstatat(dfd, candidate.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (::unlinkat(dfd, candidate.constData(), 0) == 0) ++removed;
  }
  ::closedir(folder);
  return removed;
}

}  // namespace

int WriteFileAtomically(const QString& path, const QByteArray& data, bool ownerOnly,
                        LinkAtPath link) {
  QByteArray target = QFile::encodeName(path);
  // A link is written through to the file it names, in that file's folder.
  if (link == LinkAtPath::WriteThrough) {
    if (const int err = ResolveLinks(QFile::encodeName(path), target)) return err;
  }
  const QByteArray dir = FolderOf(target);
  struct stat st {};
  const bool exists = ::lstat(target.constData(), &st) == 0 && !S_ISLNK(st.st_mode);
  // A file the user made read-only is not replaced: renaming over it would ignore its mode.
  if (exists && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)) return EACCES;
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

  const quint64 ticket = NextTicket();
  QByteArray temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = dir + '/' + TempFileName(NameOf(target), QRandomGenerator::global()->generate());
    fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && errno != EEXIST) return errno;
  }
  if (fd < 0) return EEXIST;

  int err = WriteAll(fd, data.constData(), data.size());
  if (!err && ::fchmod(fd, mode) != 0) err = errno;
  if (!err) err = SyncWhilePumping(fd);
  if (::close(fd) != 0 && !err) err = errno;
  quint64& committed = CommittedTickets()[target];
  if (!err && committed > ticket) {
    ::unlink(temp.constData());  // a newer save of this file already took its place
    return 0;
  }
  if (!err && ::rename(temp.constData(), target.constData()) != 0) err = errno;
  if (err) {
    ::unlink(temp.constData());
    return err;
  }
  committed = ticket;
  const int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    SyncWhilePumping(dfd);
    ::close(dfd);
  }
  return 0;
}

int RemoveLeftoverTempFiles(const QString& path) {
  const QByteArray file = QFile::encodeName(path);
  int removed = RemoveLeftoversBeside(file);
  // The saves of a link went to the folder of the file it names.
  QByteArray target;
  if (ResolveLinks(file, target) == 0 && target != file) removed += RemoveLeftoversBeside(target);
  return removed;
}

}  // namespace qv
