/*
 * Keeps one process-wide snapshot of the mounts and finds the mount that holds a path by comparing
 * text alone. The snapshot is loaded on first use and then stays as it is, so a later mount or
 * unmount shows only after a refresh or a replacement. The type tests work on the names the
 * snapshot carries. Only the probe asks a file system itself, on a separate thread, so that a dead
 * share cannot hang the caller.
 */
#include "platform/mount_table.h"

#include <sys/statvfs.h>

#include <QFile>
#include <QSet>
#include <cerrno>
#include <chrono>
#include <future>
#include <system_error>
#include <thread>

namespace qv {
namespace {

// The kernel writes a space, tab, newline or backslash in a name as a backslash and three octal
// digits: My\040Disk is read as My Disk. A backslash without three such digits is copied
// unchanged. The bytes are put together first and decoded as a whole, so a multi-byte character is
// not split.
QString DecodeOctal(const QByteArray& field) {
  QByteArray out;
  out.reserve(field.size());
  for (qsizetype i = 0; i < field.size(); ++i) {
    const char c = field[i];
    if (c == '\\' && i + 3 < field.size()) {
      const QByteArray oct = field.mid(i + 1, 3);
      bool ok = oct.size() == 3;
      for (char d : oct) ok = ok && d >= '0' && d <= '7';
      if (ok) {
        out.append(static_cast<char>(oct.toInt(nullptr, 8)));
        i += 3;
        continue;
      }
    }
    out.append(c);
  }
  return QFile::decodeName(out);
}

std::vector<MountEntry>& Table() {
  static std::vector<MountEntry> table;
  return table;
}
bool& Loaded() {
  static bool loaded = false;
  return loaded;
}

QString StripTrailing(QString p) {
  while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
  return p;
}

}  // namespace

std::vector<MountEntry> ParseMountInfo(const QByteArray& text) {
  std::vector<MountEntry> out;
  for (const QByteArray& line : text.split('\n')) {
    // id parent major:minor root mountpoint options [optional...] - fstype source super
    const QList<QByteArray> f = line.split(' ');
    if (f.size() < 7) continue;
    qsizetype dash = -1;
    // The number of optional fields varies, so the lone dash has to be searched for from field 6
    // on. With no optional field it is at 6 and the type at 7; with one, such as shared:1, they
    // are at 7 and 8.
    for (qsizetype i = 6; i < f.size(); ++i) {
      if (f[i] == "-") {
        dash = i;
        break;
      }
    }
    if (dash < 0 || dash + 2 >= f.size()) continue;
    MountEntry e;
    e.mountPoint = DecodeOctal(f[4]);
    if (!e.mountPoint.startsWith(QLatin1Char('/'))) continue;
    e.fsType = DecodeOctal(f[dash + 1]);
    e.source = DecodeOctal(f[dash + 2]);
    out.push_back(std::move(e));
  }
  return out;
}

const std::vector<MountEntry>& MountTable() {
  if (!Loaded()) RefreshMountTable();
  return Table();
}

void RefreshMountTable() {
  QFile f(QStringLiteral("/proc/self/mountinfo"));
  std::vector<MountEntry> entries;
  if (f.open(QIODevice::ReadOnly)) entries = ParseMountInfo(f.readAll());
  // A table that cannot be read still gives one mount, the root, so code that walks the snapshot
  // after a refresh finds an entry.
  if (entries.empty()) entries.push_back({QStringLiteral("/"), QStringLiteral("rootfs"), {}});
  // A reference got from MountTable stays valid and shows the new entries, but references to
  // single entries of the old snapshot do not survive this.
  Table() = std::move(entries);
  Loaded() = true;
}

void SetMountTable(std::vector<MountEntry> entries) {
  Table() = std::move(entries);
  Loaded() = true;
}

QString MountPointOf(const QString& path) {
  if (!path.startsWith(QLatin1Char('/'))) return {};
  const QString p = StripTrailing(path);
  QString best;
  for (const MountEntry& e : MountTable()) {
    const QString m = StripTrailing(e.mountPoint);
    // The prefix must end at a separator: /media/usb holds /media/usb/a but not /media/usb2.
    // Reading p at m.size() stays in range, because p == m was tested before and p is therefore
    // longer.
    const bool prefix = m == QLatin1String("/") || p == m ||
                        (p.startsWith(m) && p.at(m.size()) == QLatin1Char('/'));
    // The longest match wins whatever the table's order: with / and /home mounted, /home/u gives
    // /home.
    if (prefix && m.size() > best.size()) best = m;
  }
  return best.isEmpty() ? QStringLiteral("/") : best;
}

bool IsMountPoint(const QString& path) {
  if (!path.startsWith(QLatin1Char('/'))) return false;
  return MountPointOf(path) == StripTrailing(path);
}

// The whole type is compared, case included, so a FUSE file system counts only when its subtype is
// listed.
bool IsNetworkFsType(const QString& t) {
  static const QSet<QString> kinds = {
      QStringLiteral("cifs"),      QStringLiteral("smb3"),          QStringLiteral("smbfs"),
      QStringLiteral("nfs"),       QStringLiteral("nfs4"),          QStringLiteral("fuse.sshfs"),
      QStringLiteral("sshfs"),     QStringLiteral("davfs"),         QStringLiteral("fuse.davfs2"),
      QStringLiteral("davfs2"),    QStringLiteral("ncpfs"),         QStringLiteral("afs"),
      QStringLiteral("9p"),        QStringLiteral("fuse.rclone"),   QStringLiteral("ceph"),
      QStringLiteral("glusterfs"), QStringLiteral("fuse.glusterfs")};
  return kinds.contains(t);
}

// The memory file systems tmpfs and ramfs count as pseudo too, and so does rootfs, the type of the
// fallback entry RefreshMountTable makes.
bool IsPseudoFsType(const QString& t) {
  static const QSet<QString> kinds = {
      QStringLiteral("proc"),        QStringLiteral("sysfs"),
      QStringLiteral("devtmpfs"),    QStringLiteral("devpts"),
      QStringLiteral("tmpfs"),       QStringLiteral("cgroup"),
      QStringLiteral("cgroup2"),     QStringLiteral("securityfs"),
      QStringLiteral("pstore"),      QStringLiteral("debugfs"),
      QStringLiteral("tracefs"),     QStringLiteral("configfs"),
      QStringLiteral("fusectl"),     QStringLiteral("mqueue"),
      QStringLiteral("hugetlbfs"),   QStringLiteral("bpf"),
      QStringLiteral("autofs"),      QStringLiteral("binfmt_misc"),
      QStringLiteral("efivarfs"),    QStringLiteral("rpc_pipefs"),
      QStringLiteral("nsfs"),        QStringLiteral("ramfs"),
      QStringLiteral("rootfs"),      QStringLiteral("selinuxfs"),
      QStringLiteral("fuse.portal"), QStringLiteral("fuse.gvfsd-fuse")};
  return kinds.contains(t);
}

SysError ProbeFileSystem(const QString& mountPoint, int timeoutMs,
                         const std::function<bool()>& stopRequested) {
  // An empty function means no stop check. The question is put once, before the request; a stop
  // during the wait is not noticed until the time is up.
  if (stopRequested && stopRequested()) return SysError::Of(ECANCELED, "statvfs");
  // The request's thread keeps its promise alive until it answers, however late.
  std::promise<int> answer;
  // A future taken from a promise does not wait in its destructor, as one from std::async may, so
  // a timeout returns at once.
  std::future<int> answered = answer.get_future();
  const QByteArray path = QFile::encodeName(mountPoint);
  try {
    // The thread may outlive this call, so it owns the promise and its own copy of the path and
    // refers to nothing on the caller's stack.
    std::thread([answer = std::move(answer), path]() mutable {
      struct statvfs info;
      // errno belongs to the thread, so it is read here and sent as the answer. EIO replaces a
      // zero errno, so a failed call never answers 0.
      answer.set_value(::statvfs(path.constData(), &info) == 0 ? 0 : (errno ? errno : EIO));
    }).detach();
  } catch (const std::system_error&) {
    return SysError::Of(EAGAIN, "statvfs");
  }
  if (answered.wait_for(std::chrono::milliseconds(timeoutMs)) != std::future_status::ready)
    return SysError::Of(ETIMEDOUT, "statvfs");
  return SysError::Of(answered.get(), "statvfs");
}

}  // namespace qv
