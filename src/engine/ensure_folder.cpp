/*
 * Folders are made either by name inside an open folder or by walking a path from its root. Both
 * ways count only the folders they create themselves. FindFolderAt repeats the decisions of
 * EnsureFolderAt without its changes, so the two must be kept in step.
 */
#include "engine/ensure_folder.h"

#include <cerrno>

#include "engine/records.h"
#include "engine/run_context.h"
#include "platform/file_api.h"

namespace qv {

namespace {
// Cuts the other bits from the attributes given to an existing folder: 49 & 144 leaves 16.
constexpr quint32 kExistingFolderMask = kAttrNormal | kAttrDirectory;     // 144
constexpr quint32 kCreatedFolderAttributes = kAttrNormal | kAttrArchive;  // 160
}  // namespace

mode_t FolderModeFor(int sourceFd) {
  const SysResult<FileStatus> st = sys::StatFd(sourceFd);
  if (!st.ok()) return kModeOwnerAll;
  return st->Permissions() | kModeOwnerAll;
}

SysError EnsureFolderAt(RunCounts& counts, int parentFd, const QByteArray& name, mode_t mode,
                        sys::Fd& out) {
  const SysResult<FileStatus> st = sys::StatAt(parentFd, name);
  SysError err = st.error();
  if (err.ok() && st->IsLink()) {
    if ((err = sys::UnlinkAt(parentFd, name))) return err;
    // With the link gone the name is free, so the code below creates the folder.
    err = SysError::Of(ENOENT, "fstatat");
  }
  bool made = false;
  if (err == ENOENT) {
    err = sys::MakeFolderAt(parentFd, name, mode | kModeOwnerAll);
    if (err.ok()) {
      made = true;
      // EEXIST means that the folder appeared after the look above; it is used as an existing one
      // and not counted.
      counts.CntSrcFolders += 1;
    } else if (err != EEXIST) {
      return err;
    }
  } else if (err) {
    return err;
  }
  // Nothing above checks that an entry found is a folder; that is left to this open.
  if ((err = sys::OpenFolderAt(parentFd, name, out))) return err;
  const SysResult<FileStatus> now = sys::StatFd(out.get());
  if (!now.ok()) return now.error();
  // The creation mask may have cut bits the folder must have; an existing folder only needs
  // its owner's write permission.
  const mode_t want = made ? ((mode & kModePermissions) | kModeOwnerAll)
                           : now->Permissions() | kModeOwnerWrite | kModeOwnerExecute;
  // For mode 0555 a new folder needs 0755; a creation mask of 027 leaves it 0750, so the bits are
  // set again.
  if (now->Permissions() != want) sys::ChmodFd(out.get(), want);
  return {};
}

SysError FindFolderAt(int parentFd, const QByteArray& name, sys::Fd& out) {
  const SysResult<FileStatus> st = sys::StatAt(parentFd, name);
  const SysError err = st.error();
  if (err == ENOENT || (err.ok() && st->IsLink())) return {};
  if (err) return err;
  return sys::OpenFolderAt(parentFd, name, out);
}

SysError EnsureFolder(RunCounts& counts, const QString& path, quint32 attributes) {
  if (FolderExists(path)) {
    ApiSetAttr(path, attributes & kExistingFolderMask);
    return {};
  }
  const QStringList parts = path.split(QLatin1Char('/'));
  QString prefix;
  qsizetype first = 0;
  if (path.startsWith(QStringLiteral("//"))) {
    // A network path: the server is part of the root; the walk starts with the share.
    prefix = QStringLiteral("//") + (parts.size() > 2 ? parts[2] : QString()) + QLatin1Char('/');
    // "//srv/share/a" splits into "", "", "srv", "share", "a", so index 3 is the share.
    first = 3;
  }
  for (qsizetype i = first; i < parts.size(); ++i) {
    const QString& component = parts[i];
    // The text after a final "/" is no component of its own.
    if (i == parts.size() - 1 && component.isEmpty()) break;
    prefix += component;
    prefix += QLatin1Char('/');
    // The empty part before a leading "/" only puts the root into the prefix.
    if (component.isEmpty() || FolderExists(prefix)) continue;
    // Levels made before a failure stay, and stay counted.
    if (const SysError err = ApiCreateFolder(prefix, kCreatedFolderAttributes)) return err;
    counts.CntSrcFolders += 1;
  }
  return {};
}

}  // namespace qv
