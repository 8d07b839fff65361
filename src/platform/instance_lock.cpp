#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>

#include "platform/atomic_file.h"
#include "platform/data_folder.h"
#include "platform/posix_fs.h"
#include "platform/service_unit.h"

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

QStringList SavedFilePaths() {
  QStringList paths;
  // In the data folder.
  for (const char* name :
       {"Backup.rtm", "Backup.rtm.bak", "Exc.txt", "FileType.txt", "JobOptions.ini",
        "RunRecord.lst", "Unfinished.lst", "Quorvane.png", "Log/RADove.log"})
    paths.append(DataFilePath(QString::fromLatin1(name)));
  // In the user's configuration folder: the settings, the autostart entry, the service unit.
  QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (config.isEmpty()) config = QDir::homePath() + QStringLiteral("/.config");
  paths.append(config + QStringLiteral("/Velmora.ini"));
  paths.append(config + QStringLiteral("/autostart/Ostrevo.desktop"));
  paths.append(ServiceUnitPath());
  // The archiver's list of files, in the private temporary folder (private_temp.h): the
  // runtime folder, else the folder of the user's own under the system temporary folder.
  // Looked for, never made here.
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (runtime.startsWith('/'))
    paths.append(QDir::cleanPath(QFile::decodeName(runtime)) + QStringLiteral("/~complist.lst"));
  paths.append(QDir::cleanPath(QDir::tempPath()) + QStringLiteral("/quorvane-") +
               QString::number(::geteuid()) + QStringLiteral("/~complist.lst"));
  return paths;
}

void RemoveSaveLeftovers() {
  for (const QString& path : SavedFilePaths()) RemoveLeftoverTempFiles(path);
}

}  // namespace qv
