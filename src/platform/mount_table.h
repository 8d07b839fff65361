#pragma once
// A snapshot of the mount table: the "drives" of this platform. A path's drive is the
// longest mount point that is a prefix of it. Reading it touches no file system.
#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

#include "util/sys_error.h"

namespace qv {

struct MountEntry {
  QString mountPoint;  // as the mount table writes it: "/", "/media/u/USB"
  QString fsType;      // "ext4", "nfs4", "fuse.sshfs", ...
  QString source;      // the mounted device or share
};

// Parses the text of /proc/self/mountinfo (octal escapes decoded). Lines that are not
// well formed are skipped.
std::vector<MountEntry> ParseMountInfo(const QByteArray& text);

// The snapshot, read from /proc/self/mountinfo on first use.
const std::vector<MountEntry>& MountTable();
void RefreshMountTable();
// Replaces the snapshot (tests).
void SetMountTable(std::vector<MountEntry> entries);

// The mount point that holds an absolute path ("/" at least); empty for a relative or
// empty path. A trailing separator is ignored.
QString MountPointOf(const QString& path);
bool IsMountPoint(const QString& path);

// File systems of network shares (cifs, smb3, nfs, nfs4, sshfs, davfs and the like).
bool IsNetworkFsType(const QString& fsType);
// Kernel pseudo file systems (proc, sysfs, tmpfs, cgroup and the like) and FUSE helpers.
bool IsPseudoFsType(const QString& fsType);

// Whether the file system mounted at mountPoint answers a status request within timeoutMs,
// sleeping while it waits; the error (ETIMEDOUT when it did not answer, ECANCELED when
// stopRequested says so before the request). A request that hangs is left behind on a thread
// of its own.
SysError ProbeFileSystem(const QString& mountPoint, int timeoutMs,
                         const std::function<bool()>& stopRequested);

}  // namespace qv
