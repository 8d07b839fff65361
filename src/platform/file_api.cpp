#include "platform/file_api.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <vector>

#include "platform/file_stat.h"
#include "platform/path_helpers.h"
#include "platform/posix_fs.h"
#include "util/sys_error.h"

namespace qv {

namespace {

constexpr QChar kSep = QLatin1Char('/');

QStringView LastComponent(QStringView path) {
  if (path.size() > 1 && path.endsWith(kSep)) path.chop(1);
  const qsizetype i = path.lastIndexOf(kSep);
  return i < 0 ? path : path.mid(i + 1);
}

bool IsBlank(const QString& s) {
  for (QChar c : s)
    if (!c.isSpace()) return false;
  return true;
}

// Changes the owner's write permission of a non-link without following a link in the last
// component. Reports the previous mode so that a caller can undo the change.
SysError SetOwnerWrite(const QByteArray& p, bool writable, mode_t* previous, bool* changed) {
  *changed = false;
  struct stat st;
  if (::fstatat(AT_FDCWD, p.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return SysError::FromErrno("fstatat");
  *previous = st.st_mode & 07777;
  if (S_ISLNK(st.st_mode)) return {};  // links have no permissions of their own
  const mode_t want =
      writable ? (*previous | S_IWUSR) : (*previous & ~static_cast<mode_t>(S_IWUSR));
  if (want == *previous) return {};
  if (::fchmodat(AT_FDCWD, p.constData(), want, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != EOPNOTSUPP && errno != ENOTSUP) return SysError::FromErrno("fchmodat");
    // No /proc for the non-following form: check again and change by name.
    if (::fstatat(AT_FDCWD, p.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
      return SysError::FromErrno("fstatat");
    if (S_ISLNK(st.st_mode)) return {};
    if (::chmod(p.constData(), want) != 0) return SysError::FromErrno("chmod");
  }
  *changed = true;
  return {};
}

// mkdir that also accepts an existing folder.
SysError MakeFolder(const QByteArray& p) {
  if (::mkdir(p.constData(), 0777) == 0) return {};
  const int err = errno;
  if (err != EEXIST) return SysError::Of(err, "mkdir");
  // Something is there: fine when it is a folder (or a link to one, given the trailing "/").
  struct stat st;
  if (::stat(p.constData(), &st) != 0)
    return errno == ENOENT ? SysError::Of(EEXIST, "mkdir") : SysError::FromErrno("stat");
  return S_ISDIR(st.st_mode) ? SysError() : SysError::Of(ENOTDIR, "mkdir");
}

}  // namespace

SysResult<quint32> ApiGetAttr(const QString& path) {
  struct stat st;
  if (::fstatat(AT_FDCWD, ApiPath(path).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return {SysError::FromErrno("fstatat"), kInvalidAttributes};
  const QStringView name = LastComponent(path);
  const bool hidden = name.startsWith(QLatin1Char('.')) && name != QLatin1String(".") &&
                      name != QLatin1String("..");
  return detail::AttributesOf(st.st_mode, hidden);
}

SysError ApiSetAttr(const QString& path, quint32 attributes) {
  mode_t previous = 0;
  bool changed = false;
  return SetOwnerWrite(ApiPath(path), (attributes & kAttrReadOnly) == 0, &previous, &changed);
}

SysError ApiCreateFolder(const QString& path, quint32 attributes) {
  const QString target = AddBackslash(path);
  if (ApiPath(target).size() >= PATH_MAX) return SysError::Of(ENAMETOOLONG, "mkdir");
  const QString root = AddBackslash(GetPathRoot(path));
  // Walk up until a folder can be made (or exists), then make the rest on the way down.
  std::vector<QString> pending;
  QString current = target;
  for (;;) {
    const SysError err = MakeFolder(ApiPath(current));
    if (err.ok()) break;
    const qsizetype i = current.lastIndexOf(kSep, current.size() - 2);
    if (err == ENOTDIR || err == EEXIST || i < 0 || i + 1 <= root.size()) return err;
    pending.push_back(current);
    current = current.left(i + 1);
  }
  // Attributes come last and deepest first, so that a read-only folder is never asked to
  // take a new child.
  std::vector<QString> made{current};
  while (!pending.empty()) {
    current = std::move(pending.back());
    pending.pop_back();
    if (const SysError err = MakeFolder(ApiPath(current))) return err;
    made.push_back(current);
  }
  for (auto it = made.rbegin(); it != made.rend(); ++it) ApiSetAttr(*it, attributes);
  return {};
}

SysResult<qint64> ApiFileSize(const QString& path) {
  struct stat st;
  if (::fstatat(AT_FDCWD, ApiPath(path).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return {SysError::FromErrno("fstatat"), -1};
  return S_ISDIR(st.st_mode) ? 0 : static_cast<qint64>(st.st_size);
}

FileSearchRec ApiFileInfo(const QString& path) {
  FileSearchRec r;
  r.Spec = path;
  SplitSearchPath(path, r);
  detail::ClearEntry(r);
  if (r.Kind == kPathFtp) return r;
  r.Name = LastComponent(path).toString();
  r.ShortName = r.Name;
  const qsizetype dot = r.Name.lastIndexOf(QLatin1Char('.'));
  if (dot >= 0) r.Extension = r.Name.mid(dot + 1);
  r.FullPath = r.Name.isEmpty() ? path : r.Folder + r.Name;
  if (const SysError err = detail::StatInto(AT_FDCWD, ApiPath(path).constData(), r)) {
    r.Error = err;
    return r;
  }
  r.Found = true;
  return r;
}

bool FileExists(const QString& path) {
  if (IsBlank(path)) return false;
  const quint32 a = *ApiGetAttr(path);
  return a != kInvalidAttributes && (a & kAttrDirectory) == 0;
}

bool FolderExists(const QString& path) {
  if (IsBlank(path)) return false;
  bool exists = false;
  const quint32 a = *ApiGetAttr(path);
  if (a != kInvalidAttributes && (a & kAttrDirectory) != 0) {
    exists = true;
  } else {
    // A folder that opens as one (also through a link to a folder).
    const QString folder = AddBackslash(path);
    const int fd = ::open(ApiPath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      ::close(fd);
      exists = true;
    } else {
      exists = FileExists(folder + QStringLiteral("nul"));
    }
  }
  return exists;
}

}  // namespace qv
