/*
 * Lists one folder's names with their kinds, either by path (ListFolder) or from a descriptor
 * already open (ListFolderAt). Both record the folder's own identity first, then take each kind
 * from the directory entry and examine an entry only when its type is unknown or a subfolder's
 * identity is wanted. SortEntries then puts the result in order if asked. FolderIdentity reads the
 * same device and inode pair for a path without listing it.
 */
#include "platform/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/path_helpers.h"
#include "platform/posix_fs.h"
#include "util/name_codec.h"

namespace qv {

namespace {

QByteArray NativeFolder(const QString& folder, bool followLink) {
  QString p = folder;
  // With a trailing "/" the system would resolve a link despite the no-follow flags, so "/a/link/"
  // is cut to "/a/link". The root "/" keeps its slash.
  if (!followLink) {
    while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
  }
  return ApiPath(p.isEmpty() ? QStringLiteral(".") : p);
}

}  // namespace

void SortEntries(std::vector<FolderListing::Entry>& entries) {
  std::sort(entries.begin(), entries.end(),
            [](const FolderListing::Entry& a, const FolderListing::Entry& b) {
              int c = a.name.compare(b.name, Qt::CaseInsensitive);
              // The second comparison gives names such as "A" and "a" a fixed order, which
              // std::sort alone would not, as it is not stable.
              if (c == 0) c = a.name.compare(b.name, Qt::CaseSensitive);
              return c < 0;
            });
}

FolderListing ListFolder(const QString& folder, const ListOptions& options) {
  FolderListing out;
  int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  if (!options.followLink) flags |= O_NOFOLLOW;
  const int fd = ::open(NativeFolder(folder, options.followLink).constData(), flags);
  if (fd < 0) {
    out.error = errno == ELOOP ? ENOTDIR : errno;
    return out;
  }
  struct stat self;
  if (::fstat(fd, &self) != 0) {
    // errno is saved before close, which may overwrite it.
    out.error = errno;
    ::close(fd);
    return out;
  }
  out.dev = self.st_dev;
  out.ino = self.st_ino;
  // On success the stream owns fd, which stays usable for fstatat until closedir; on failure fd
  // must still be closed here.
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    out.error = errno != 0 ? errno : EIO;
    ::close(fd);
    return out;
  }
  for (;;) {
    // readdir returns null both at the end and on failure, and only errno tells them apart. It is
    // cleared on every pass because an fstatat in the pass before may have set it.
    errno = 0;
    const dirent* d = ::readdir(dir);
    if (d == nullptr) {
      out.error = errno;
      break;
    }
    const char* n = d->d_name;
    if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) continue;
    FolderListing::Entry e;
    e.isFolder = d->d_type == DT_DIR;
    e.isLink = d->d_type == DT_LNK;
    const bool unknown = d->d_type == DT_UNKNOWN;
    if (options.foldersOnly && !e.isFolder && !unknown) continue;
    if (unknown || (e.isFolder && options.withIdentity)) {
      struct stat st;
      if (::fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        e.isFolder = S_ISDIR(st.st_mode);
        e.isLink = S_ISLNK(st.st_mode);
        e.dev = st.st_dev;
        e.ino = st.st_ino;
      } else if (errno == ENOENT) {
        continue;  // gone since the folder was read
      }
      // An entry of unknown type got past the first filter and is judged here. If its status could
      // not be read, isFolder is still false and it is dropped.
      if (options.foldersOnly && !e.isFolder) continue;
    }
    e.name = NameFromBytes(QByteArrayView(n, static_cast<qsizetype>(std::strlen(n))));
    out.entries.push_back(std::move(e));
  }
  ::closedir(dir);  // closes fd as well
  // A listing that broke off midway is discarded, so callers never take part of a folder for the
  // whole.
  if (out.error != 0) {
    out.entries.clear();
    return out;
  }
  if (options.sorted) SortEntries(out.entries);
  return out;
}

FolderListing ListFolderAt(int dirFd, const ListOptions& options) {
  FolderListing out;
  struct stat self;
  if ((out.error = sys::StatFd(dirFd, self)) != 0) return out;
  out.dev = self.st_dev;
  out.ino = self.st_ino;
  std::vector<sys::DirEntry> names;
  if ((out.error = sys::ListNames(dirFd, names)) != 0) return out;
  out.entries.reserve(names.size());
  for (const sys::DirEntry& d : names) {
    FolderListing::Entry e;
    e.isFolder = d.type == DT_DIR;
    e.isLink = d.type == DT_LNK;
    const bool unknown = d.type == DT_UNKNOWN;
    if (options.foldersOnly && !e.isFolder && !unknown) continue;
    if (unknown || (e.isFolder && options.withIdentity)) {
      struct stat st;
      const int err = sys::StatAt(dirFd, d.name, st);
      // Other errors keep the entry with the kind the listing gave and a zero identity.
      if (err == ENOENT) continue;  // gone since the folder was read
      if (err == 0) {
        e.isFolder = S_ISDIR(st.st_mode);
        e.isLink = S_ISLNK(st.st_mode);
        e.dev = st.st_dev;
        e.ino = st.st_ino;
      }
      if (options.foldersOnly && !e.isFolder) continue;
    }
    e.name = NameFromBytes(d.name);
    out.entries.push_back(std::move(e));
  }
  if (options.sorted) SortEntries(out.entries);
  return out;
}

bool FolderIdentity(const QString& folder, bool followLink, dev_t& dev, ino_t& ino) {
  struct stat st;
  const QByteArray p = NativeFolder(folder, followLink);
  // Without followLink a link is seen as itself, fails the folder test and gives false; dev and
  // ino are then untouched.
  if (::fstatat(AT_FDCWD, p.constData(), &st, followLink ? 0 : AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISDIR(st.st_mode))
    return false;
  dev = st.st_dev;
  ino = st.st_ino;
  return true;
}

}  // namespace qv
