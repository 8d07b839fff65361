#include "util/atomic_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <map>
#include <thread>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "util/pump.h"

namespace qv {
namespace {

int WriteAll(int fd, const char* data, qint64 size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += n;
    size -= n;
  }
  return 0;
}

// Flushes fd to disk on a worker thread while the UI thread keeps pumping events: after a
// large copy the flush can wait seconds for the disk, and the window must stay alive.
int SyncWhilePumping(int fd) {
  std::packaged_task<int()> task([fd] { return ::fsync(fd) == 0 ? 0 : errno; });
  std::future<int> result = task.get_future();
  std::thread worker(std::move(task));
  // Pump at least once, so that a slow disk and a fast one behave alike.
  PumpMessages();
  while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
    PumpMessages();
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

}  // namespace

int WriteFileAtomically(const QString& path, const QByteArray& data, bool ownerOnly) {
  const QByteArray target = QFile::encodeName(path);
  const QString dir = QFileInfo(path).absolutePath();
  mode_t mode = 0666;
  if (ownerOnly) {
    mode = 0600;
  } else {
    struct stat st {};
    if (::stat(target.constData(), &st) == 0) {
      mode = st.st_mode & 07777;
    } else {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
  }

  const quint64 ticket = NextTicket();
  QByteArray temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = QFile::encodeName(dir + QStringLiteral("/.") + QFileInfo(path).fileName() +
                             QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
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
  const int dfd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    SyncWhilePumping(dfd);
    ::close(dfd);
  }
  return 0;
}

}  // namespace qv
