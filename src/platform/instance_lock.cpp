#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "platform/atomic_file.h"
#include "platform/data_folder.h"
#include "platform/posix_fs.h"

namespace qv {

InstanceLock::Outcome InstanceLock::TryAcquire() {
  Release();
  // Close-on-exec, so that a child process (the archiver) never inherits the lock.
  const int fd =
      ::open(QFile::encodeName(DataFolder()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Outcome::Error;
  const int result = sys::RetryEintr([fd] { return ::flock(fd, LOCK_EX | LOCK_NB); });
  if (result != 0) {
    const int err = errno;
    ::close(fd);
    return err == EWOULDBLOCK ? Outcome::HeldByOther : Outcome::Error;
  }
  fd_ = fd;
  return Outcome::Acquired;
}

void InstanceLock::Release() {
  if (fd_ < 0) return;
  ::close(fd_);  // closing the only descriptor drops the lock
  fd_ = -1;
}

void RemoveSaveLeftovers() {
  for (const char* name : {"Backup.rtm", "Exc.txt", "FileType.txt", "Log/RADove.log"})
    RemoveLeftoverTempFiles(DataFilePath(QString::fromLatin1(name)));
}

}  // namespace qv
