#pragma once
// The kind of file system that holds a path, as the kernel numbers it (statfs's f_type).
#include <QString>
#include <QtGlobal>

namespace qv {

// The kind of the file system that holds path, or of the nearest folder above it that exists
// (a destination may not exist before its first run); 0 when path is not absolute or no
// kind can be read.
quint32 FileSystemKindOf(const QString& path);

// Whether a file system of that kind answers over a network or through a server in user
// space: NFS, SMB/CIFS, FUSE (sshfs, rclone, davfs and the like), 9p, Ceph, AFS, Coda,
// Lustre, OrangeFS, GPFS, NCP. Its calls wait on the other end, not on this machine's CPUs.
bool IsSlowFileSystemKind(quint32 kind);

}  // namespace qv
