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

namespace {

// Locks the open descriptor fd without waiting; it is kept in held on success, else closed.
InstanceLock::Outcome LockDescriptor(int fd, int& held) {
  if (fd < 0) return InstanceLock::Outcome::Error;
  const int result = sys::RetryEintr([fd] { return ::flock(fd, LOCK_EX | LOCK_NB); });
  if (result != 0) {
    const int err = errno;
    ::close(fd);
    return err == EWOULDBLOCK ? InstanceLock::Outcome::HeldByOther : InstanceLock::Outcome::Error;
  }
  held = fd;
  return InstanceLock::Outcome::Acquired;
}

void CloseHeld(int& fd) {
  if (fd < 0) return;
  ::close(fd);  // closing the only descriptor drops the lock
  fd = -1;
}

}  // namespace

InstanceLock::Outcome InstanceLock::TryAcquire() {
  Release();
  // Close-on-exec, so that a child process (the archiver) never inherits the lock.
  return LockDescriptor(
      ::open(QFile::encodeName(DataFolder()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), fd_);
}

void InstanceLock::Release() { CloseHeld(fd_); }

InstanceLock::Outcome ServiceLock::TryAcquire() {
  Release();
  // The file is never removed: a service that unlinked it on its way out could leave a second
  // one holding the lock of a name that no longer leads to it.
  sys::Fd folder;
  sys::Fd file;
  // Opened inside the data folder, never through a link; not blocking, so that a pipe put in
  // its place does not hang the start.
  if (sys::OpenFolderPath(DataFolder(), true, folder) != 0 ||
      sys::OpenFileAt(folder.get(), QByteArrayLiteral("Service.lock"),
                      O_RDONLY | O_CREAT | O_NONBLOCK, 0600, file) != 0)
    return InstanceLock::Outcome::Error;
  return LockDescriptor(file.Release(), fd_);
}

void ServiceLock::Release() { CloseHeld(fd_); }

void RemoveSaveLeftovers() {
  for (const char* name : {"Backup.rtm", "Exc.txt", "FileType.txt", "Log/RADove.log"})
    RemoveLeftoverTempFiles(DataFilePath(QString::fromLatin1(name)));
}

}  // namespace qv
