/*
 * Lists a folder through an open descriptor, taking each entry's kind from the directory record
 * and calling stat only when that kind is unknown or a subfolder's identity is wanted. Listing by
 * path opens the folder and hands its descriptor on. The folder's own identity is read first, then
 * the names, which are filtered and sorted; a failure in opening or in either of these reads
 * returns the error with no entries.
 */
#include "platform/folder_listing.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>

#include "platform/path_helpers.h"
#include "platform/posix_fs.h"
#include "util/name_codec.h"

namespace qv {

namespace {

QByteArray NativeFolder(const QString& folder, bool followLink) {
  QString p = folder;
  // A trailing slash makes the system resolve a link to its target, so it must go when the link
  // itself is to be examined.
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
              // Names that differ only in case still get a fixed order, so two listings of the
              // same names compare entry by entry.
              if (c == 0) c = a.name.compare(b.name, Qt::CaseSensitive);
              return c < 0;
            });
}

FolderListing ListFolder(const QString& folder, const ListOptions& options) {
  sys::Fd fd;
  if (const SysError err = sys::OpenFolderPath(folder, options.followLink, fd)) {
    FolderListing out;
    out.error = err;
    return out;
  }
  return ListFolderAt(fd.get(), options);
}

FolderListing ListFolderAt(int dirFd, const ListOptions& options) {
  FolderListing out;
  const SysResult<FileStatus> self = sys::StatFd(dirFd);
  if (!self.ok()) {
    out.error = self.error();
    return out;
  }
  out.id = self->id;
  std::vector<sys::DirEntry> names;
  if ((out.error = sys::ListNames(dirFd, names))) return out;
  out.entries.reserve(names.size());
  for (const sys::DirEntry& d : names) {
    FolderListing::Entry e;
    e.isFolder = d.type == DT_DIR;
    e.isLink = d.type == DT_LNK;
    const bool unknown = d.type == DT_UNKNOWN;
    if (options.foldersOnly && !e.isFolder && !unknown) continue;
    if (unknown || (e.isFolder && options.withIdentity)) {
      const SysResult<FileStatus> st = sys::StatAt(dirFd, d.name);
      if (st.error().code() == ENOENT) continue;  // gone since the folder was read
      // After any other failure the entry keeps the kind it had; one of unknown kind then counts
      // as no folder, and foldersOnly drops it.
      if (st.ok()) {
        e.isFolder = st->IsFolder();
        e.isLink = st->IsLink();
        e.id = st->id;
      }
      if (options.foldersOnly && !e.isFolder) continue;
    }
    e.name = NameFromBytes(d.name);
    out.entries.push_back(std::move(e));
  }
  if (options.sorted) SortEntries(out.entries);
  return out;
}

SysResult<FileId> FolderIdentity(const QString& folder, bool followLink) {
  const SysResult<FileStatus> st = sys::StatPath(NativeFolder(folder, followLink), followLink);
  if (!st.ok()) return st.error();
  if (!st->IsFolder()) return SysError::Of(ENOTDIR, "fstatat");
  return st->id;
}

}  // namespace qv
