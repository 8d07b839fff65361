/*
 * Reads the type number of the file system under a path with statfs, climbing to parent folders
 * while the path does not exist, and tells the numbers of network and user-space file systems from
 * the rest.
 */
#include "platform/file_system_kind.h"

#include <sys/vfs.h>

#include <QFile>
#include <algorithm>
#include <cerrno>

#include "platform/posix_fs.h"

namespace qv {

quint32 FileSystemKindOf(const QString& path) {
  if (!path.startsWith(QLatin1Char('/'))) return 0;
  QString at = path;
  for (;;) {
    struct statfs info {};
    const QByteArray name = QFile::encodeName(at);
    if (sys::RetryEintr([&] { return ::statfs(name.constData(), &info); }) == 0)
      return static_cast<quint32>(info.f_type);
    if ((errno != ENOENT && errno != ENOTDIR) || at == QLatin1String("/")) return 0;
    while (at.size() > 1 && at.endsWith(QLatin1Char('/'))) at.chop(1);
    // Keeps at least one character, so /mnt/new/sub becomes /mnt/new, then /mnt, and /mnt becomes
    // / instead of an empty string; a failure at / ends the loop.
    at.truncate(std::max<qsizetype>(at.lastIndexOf(QLatin1Char('/')), 1));
  }
}

bool IsSlowFileSystemKind(quint32 kind) {
  switch (kind) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x65735546:  // FUSE
    case 0x01021997:  // 9p
    case 0x00C36400:  // Ceph
    case 0x5346414F:  // AFS (OpenAFS)
    case 0x6B414653:  // AFS (kAFS)
    case 0x73757245:  // Coda
    case 0x0BD00BD0:  // Lustre
    case 0x20030528:  // OrangeFS
    case 0x47504653:  // GPFS
    case 0x564C:      // NCP
      return true;
    default:
      return false;
  }
}

}  // namespace qv
