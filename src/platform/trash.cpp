#include "platform/trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QStandardPaths>
#include <cerrno>
#include <climits>

#include "platform/mount_table.h"
#include "platform/path_helpers.h"
#include "platform/posix_fs.h"
#include "platform/system_stat.h"
#include "util/clock.h"
#include "util/name_codec.h"
#include "util/sys_error.h"

namespace qv {

namespace {

const QByteArray kInfoSuffix = QByteArrayLiteral(".trashinfo");

// No trash the user may use on the entry's volume.
SysError NoTrash() { return SysError::Of(EXDEV, "trash"); }

// The files/ and info/ folders of one trash, and how the info file records a path.
struct TrashDirs {
  sys::Fd files;
  sys::Fd info;
  QString topDir;  // empty: the home trash, which records absolute paths
};

// The trash of the home volume lives in the user's data folder; it is created when missing.
QString EnsureDataHome() {
  QString home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (!home.isEmpty()) QDir().mkpath(home);
  return home;
}

// Opens the folder name of dirFd, creating it (owner only) when missing; never a link.
SysError OpenOrMakeFolderAt(int dirFd, const QByteArray& name, sys::Fd& out) {
  SysError err = sys::OpenFolderAt(dirFd, name, out);
  if (err != ENOENT) return err;
  err = sys::MakeFolderAt(dirFd, name, 0700);
  if (err != 0 && err != EEXIST) return err;
  return sys::OpenFolderAt(dirFd, name, out);
}

// Opens files/ and info/ of the trash folder trashFd; both must lie on the entry's device.
SysError OpenTrashParts(int trashFd, dev_t device, TrashDirs& out) {
  if (const SysError err = OpenOrMakeFolderAt(trashFd, QByteArrayLiteral("files"), out.files))
    return err;
  if (const SysError err = OpenOrMakeFolderAt(trashFd, QByteArrayLiteral("info"), out.info))
    return err;
  struct stat files, info;
  if (const SysError err = sys::StatFd(out.files.get(), files)) return err;
  if (const SysError err = sys::StatFd(out.info.get(), info)) return err;
  return files.st_dev == device && info.st_dev == device ? SysError() : NoTrash();
}

// The home trash ($XDG_DATA_HOME/Trash) when the entry lies on its device: 0. EXDEV when it
// lies elsewhere; other errors when the home trash cannot be used for an entry of its volume.
SysError OpenHomeTrash(dev_t device, TrashDirs& out) {
  const QString dataHome = EnsureDataHome();
  if (dataHome.isEmpty()) return NoTrash();
  // The user's own folders: links in their path are followed.
  sys::Fd data;
  if (sys::OpenFolderPath(dataHome, true, data)) return NoTrash();
  struct stat dataSt;
  if (sys::StatFd(data.get(), dataSt)) return NoTrash();
  const bool homeVolume = dataSt.st_dev == device;
  const QString trashPath = dataHome + QStringLiteral("/Trash");
  sys::Fd trash;
  SysError err = sys::OpenFolderPath(trashPath, true, trash);
  if (err == ENOENT) {
    err = sys::MakeFolderAt(data.get(), QByteArrayLiteral("Trash"), 0700);
    if (err == 0 || err == EEXIST) err = sys::OpenFolderPath(trashPath, true, trash);
  }
  if (err == 0) err = OpenTrashParts(trash.get(), device, out);
  if (err.ok()) return err;
  // A home trash that is a link to another volume still serves that volume only.
  return homeVolume && err != EXDEV ? err : NoTrash();
}

// Opens (or creates) the user's own trash folder name in dirFd: a real folder owned by the
// user on the entry's device; privateOnly also asks that no one else has access to it.
SysError OpenOwnTrash(int dirFd, const QByteArray& name, dev_t device, bool privateOnly,
                      sys::Fd& out) {
  if (const SysError err = OpenOrMakeFolderAt(dirFd, name, out)) return err;
  struct stat st;
  if (const SysError err = sys::StatFd(out.get(), st)) return err;
  if (st.st_uid != ::geteuid() || st.st_dev != device) return SysError::Of(EPERM, "trash");
  if (privateOnly && (st.st_mode & 077) != 0) return SysError::Of(EPERM, "trash");
  return {};
}

// The trash at the top of the entry's volume: $topdir/.Trash/$uid when the administrator
// made $topdir/.Trash (a real folder with the sticky bit), else $topdir/.Trash-$uid.
SysError OpenTopTrash(const QString& topDir, dev_t device, TrashDirs& out) {
  sys::Fd top;
  if (const SysError err = sys::OpenFolderPath(topDir, true, top)) return err;
  struct stat topSt;
  if (const SysError err = sys::StatFd(top.get(), topSt)) return err;
  // The mount table's text must name the volume the entry is really on.
  if (topSt.st_dev != device) return NoTrash();
  const QByteArray uid = QByteArray::number(static_cast<qulonglong>(::geteuid()));

  sys::Fd shared;
  struct stat sharedSt;
  if (sys::OpenFolderAt(top.get(), QByteArrayLiteral(".Trash"), shared) == 0 &&
      sys::StatFd(shared.get(), sharedSt) == 0 && (sharedSt.st_mode & S_ISVTX) != 0 &&
      sharedSt.st_dev == device) {
    sys::Fd mine;
    if (OpenOwnTrash(shared.get(), uid, device, false, mine) == 0 &&
        OpenTrashParts(mine.get(), device, out) == 0) {
      out.topDir = topDir;
      return {};
    }
  }
  sys::Fd mine;
  if (const SysError err = OpenOwnTrash(top.get(), ".Trash-" + uid, device, true, mine)) return err;
  if (const SysError err = OpenTrashParts(mine.get(), device, out)) return err;
  out.topDir = topDir;
  return {};
}

// The path as recorded: absolute for the home trash, else relative to the volume's top.
QByteArray RecordedPath(const QString& absolutePath, const QString& topDir) {
  if (topDir.isEmpty()) return NameToBytes(absolutePath);
  QString rest = absolutePath.mid(topDir.size());
  while (rest.startsWith(QLatin1Char('/'))) rest.remove(0, 1);
  return NameToBytes(rest);
}

QByteArray InfoText(const QByteArray& recordedPath) {
  const QDateTime now = Now();
  const QDate d = now.date();
  const QTime t = now.time();
  const QString date = QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d", d.year(), d.month(),
                                         d.day(), t.hour(), t.minute(), t.second());
  return QByteArrayLiteral("[Trash Info]\nPath=") + recordedPath.toPercentEncoding("/") +
         QByteArrayLiteral("\nDeletionDate=") + date.toLatin1() + '\n';
}

// The n-th candidate name in the trash (n = 1: the name itself, then name.2, name.3, ...),
// shortened so that the info file's name fits; a cut never splits a UTF-8 sequence.
QByteArray CandidateName(const QByteArray& name, int n) {
  const QByteArray suffix = n == 1 ? QByteArray() : '.' + QByteArray::number(n);
  const qsizetype room = NAME_MAX - kInfoSuffix.size() - suffix.size();
  QByteArray base = name;
  if (base.size() > room) {
    qsizetype cut = room;
    while (cut > 0 && (static_cast<unsigned char>(base.at(cut)) & 0xC0) == 0x80) --cut;
    base.truncate(cut > 0 ? cut : room);
  }
  return base + suffix;
}

// Writes the info file under a free name and moves the entry beside it; the failure, if any.
SysError MoveIntoTrash(int dirFd, const QByteArray& name, const TrashDirs& trash,
                       const QByteArray& infoText) {
  constexpr int kMaxCandidates = 100000;
  for (int n = 1; n <= kMaxCandidates; ++n) {
    const QByteArray unique = CandidateName(name, n);
    const QByteArray infoName = unique + kInfoSuffix;
    // The info file reserves the name: it is made first, exclusively.
    sys::Fd info;
    SysError err =
        sys::OpenFileAt(trash.info.get(), infoName, O_WRONLY | O_CREAT | O_EXCL, 0600, info);
    if (err == EEXIST) continue;
    if (err != 0) return err;
    err = sys::WriteAll(info.get(), infoText.constData(), static_cast<size_t>(infoText.size()));
    info.Reset();
    if (err == 0) err = sys::RenameAt(dirFd, name, trash.files.get(), unique, true);
    if (err.ok()) return err;
    sys::UnlinkAt(trash.info.get(), infoName);
    // A left-over item of that name in files/ without its info file: the next name.
    if (err != EEXIST) return err;
  }
  return SysError::Of(EEXIST, "renameat");
}

// Splits a path without a trailing separator into its folder and last name, opens the
// folder (following links: the path is the user's) and moves the entry.
SysError RecyclePath(const QString& path) {
  sys::Fd dir;
  QByteArray name;
  if (const SysError err = sys::OpenParentPath(path, dir, name)) return err;
  return ApiRecycleAt(dir.get(), name, path);
}

SysError Refused(int err) { return SysError::Of(err, "trash"); }

}  // namespace

SysError ApiRecycleAt(int dirFd, const QByteArray& name, const QString& path) {
  if (name.isEmpty() || name == "." || name == ".." || name.contains('/')) return Refused(EINVAL);
  struct stat st, parentSt;
  if (const SysError err = sys::StatAt(dirFd, name, st)) return err;
  if (const SysError err = sys::StatFd(dirFd, parentSt)) return err;
  const bool folder = S_ISDIR(st.st_mode);
  // A folder on a device of its own is a mount point: it is not moved.
  if (folder && st.st_dev != parentSt.st_dev) return Refused(-1);

  QString absolute = path;
  if (!QDir::isAbsolutePath(absolute)) absolute = QDir::currentPath() + QLatin1Char('/') + path;
  absolute = QDir::cleanPath(absolute);

  TrashDirs trash;
  SysError err = OpenHomeTrash(st.st_dev, trash);
  if (err == EXDEV) {
    trash = TrashDirs();
    const QString top = MountPointOf(absolute);
    // Never a copy across volumes: without a trash on the entry's own volume it stays.
    if (top.isEmpty() || OpenTopTrash(top, st.st_dev, trash) != 0) return Refused(EXDEV);
  } else if (err) {
    return err;
  }

  // A folder without write permission cannot be moved into another folder (its ".." entry
  // changes): it is made writable, and set back when the move fails.
  const mode_t mode = st.st_mode & 07777;
  const bool madeWritable =
      folder && (mode & S_IWUSR) == 0 && sys::ChmodAt(dirFd, name, mode | S_IWUSR) == 0;
  err = MoveIntoTrash(dirFd, name, trash, InfoText(RecordedPath(absolute, trash.topDir)));
  if (err && madeWritable) sys::ChmodAt(dirFd, name, mode);
  return err;
}

SysError ApiRecycleFile(const QString& path) {
  if (path.endsWith(QLatin1Char('/'))) return ApiRecycleFolder(path).error();
  if (path.isEmpty()) return Refused(-1);
  return RecyclePath(path);
}

SysResult<bool> ApiRecycleFolder(const QString& path) {
  if (path.isEmpty()) return false;
  if (IsRootPath(path)) return Refused(-1);
  QString folder = path;
  while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  if (const SysError err = RecyclePath(folder)) return err;
  return true;
}

}  // namespace qv
