/*
 * Works out how many destination files a mirror run would delete, and out of how many, without
 * changing either tree. Both trees are descended in step through open descriptors, and a
 * destination folder with no source folder beside it is handed to a plain recursive file count. A
 * folder that cannot be listed or opened below the roots clears the complete flag, which nothing
 * here sets again, so the totals are then only partial. Folders themselves are not counted as
 * deletions.
 */
#include "engine/mirror_count.h"

#include <QHash>
#include <QSet>

#include "platform/folder_listing.h"
#include "platform/path_helpers.h"
#include "platform/posix_fs.h"
#include "rules/exclusion_match.h"
#include "util/name_codec.h"

namespace qv {

namespace {

ListOptions Plain() {
  ListOptions o;
  o.sorted = false;
  return o;
}

// Both descriptors must be of the same relative folder, and sourcePath must end with a slash
// because names are appended directly: "/a/" and "b" give "/a/b/".
void CountLevel(MirrorDeletionCount& count, int sourceFd, int destinationFd,
                const QString& sourcePath, bool subFolders, const ExclusionRules* exclusions,
                const FileId& destinationRoot) {
  const FolderListing source = ListFolderAt(sourceFd, Plain());
  const FolderListing destination = ListFolderAt(destinationFd, Plain());
  if (source.error || destination.error) {
    // The run deletes nothing where the source cannot be listed.
    if (destination.error.ok())
      count.destinationFiles += FilesBelow(destinationFd, nullptr, &count.complete);
    count.complete = false;
    return;
  }
  QSet<QString> removed;
  for (const FolderListing::Entry& e : WithoutCounterpart(source, destination))
    removed.insert(e.name);
  for (const FolderListing::Entry& e : destination.entries) {
    // A counterpart has the same name and the same type, so a destination file "x" beside a source
    // folder "x" counts as deleted.
    const bool counterpart = !removed.contains(e.name);
    if (!e.isFolder) {
      count.destinationFiles += 1;
      if (!counterpart) count.deleted += 1;
      continue;
    }
    sys::Fd sub;
    if (sys::OpenFolderAt(destinationFd, NameToBytes(e.name), sub) != 0) {
      count.complete = false;
      continue;
    }
    // The whole subtree would go: a folder with 3 files below it adds 3 to both totals.
    if (!counterpart) {
      const qint64 below = FilesBelow(sub.get(), nullptr, &count.complete);
      count.destinationFiles += below;
      count.deleted += below;
      continue;
    }
    const QString path = AddBackslash(sourcePath + e.name);
    sys::Fd sourceSub;
    // This error stands until a source folder is really opened. When subfolders are off, the
    // folder is excluded or the open fails, the files below therefore join the total but not the
    // deletions. The same goes for a source folder that is the destination root itself, which must
    // not be compared with its own contents.
    SysResult<FileId> sourceId = SysError::Of(ENOENT);
    if (subFolders && (exclusions == nullptr || !IsExcludedFolder(*exclusions, path)) &&
        sys::OpenFolderAt(sourceFd, NameToBytes(e.name), sourceSub) == 0)
      sourceId = sys::IdOf(sourceSub.get());
    if (!sourceId.ok() || *sourceId == destinationRoot) {
      count.destinationFiles += FilesBelow(sub.get(), nullptr, &count.complete);
      continue;
    }
    CountLevel(count, sourceSub.get(), sub.get(), path, subFolders, exclusions, destinationRoot);
  }
}

}  // namespace

std::vector<FolderListing::Entry> WithoutCounterpart(const FolderListing& source,
                                                     const FolderListing& destination) {
  QHash<QString, bool> inSource;  // name -> is a folder
  for (const FolderListing::Entry& e : source.entries) inSource.insert(e.name, e.isFolder);
  std::vector<FolderListing::Entry> out;
  for (const FolderListing::Entry& e : destination.entries) {
    const auto found = inSource.constFind(e.name);
    if (found == inSource.constEnd() || found.value() != e.isFolder) out.push_back(e);
  }
  return out;
}

// Adds to folders without resetting it, and leaves out the folder of fd itself. An unreadable
// subfolder is skipped and the rest still counted.
qint64 FilesBelow(int fd, qint64* folders, bool* complete) {
  ListOptions plain;
  plain.sorted = false;
  const FolderListing listing = ListFolderAt(fd, plain);
  if (listing.error) {
    if (complete != nullptr) *complete = false;
    return 0;
  }
  qint64 files = 0;
  for (const FolderListing::Entry& e : listing.entries) {
    if (!e.isFolder) {
      files += 1;
      continue;
    }
    sys::Fd sub;
    if (sys::OpenFolderAt(fd, NameToBytes(e.name), sub) != 0) {
      if (complete != nullptr) *complete = false;
      continue;
    }
    if (folders != nullptr) *folders += 1;
    files += FilesBelow(sub.get(), folders, complete);
  }
  return files;
}

// The value of unreadable is the answer for a folder that cannot be listed. Files of this level
// are checked first, so subfolders are opened only when there are none.
bool HoldsAnyFile(int fd, bool unreadable) {
  ListOptions plain;
  plain.sorted = false;
  const FolderListing listing = ListFolderAt(fd, plain);
  if (listing.error) return unreadable;
  for (const FolderListing::Entry& e : listing.entries)
    if (!e.isFolder) return true;
  for (const FolderListing::Entry& e : listing.entries) {
    sys::Fd sub;
    if (sys::OpenFolderAt(fd, NameToBytes(e.name), sub) != 0) {
      if (unreadable) return true;
      continue;
    }
    if (HoldsAnyFile(sub.get(), unreadable)) return true;
  }
  return false;
}

MirrorDeletionCount CountMirrorDeletionsAt(int sourceFd, const QString& source,
                                           const QString& destination, bool subFolders,
                                           const ExclusionRules* exclusions) {
  MirrorDeletionCount count;
  sys::Fd destinationFd;
  if (sys::OpenFolderPath(destination, true, destinationFd) != 0) return count;  // nothing there
  // A negative sourceFd becomes an error here, so that a missing source gives an incomplete count
  // instead of making every destination file look deleted.
  const SysResult<FileId> destinationId =
      sourceFd < 0 ? SysResult<FileId>(SysError::Of(EBADF)) : sys::IdOf(destinationFd.get());
  if (!destinationId.ok()) {
    count.complete = false;
    return count;
  }
  CountLevel(count, sourceFd, destinationFd.get(), AddBackslash(source), subFolders, exclusions,
             *destinationId);
  return count;
}

// The result of opening the source is not checked here; a descriptor left negative is dealt with
// by the call below.
MirrorDeletionCount CountMirrorDeletions(const QString& source, const QString& destination,
                                         bool subFolders, const ExclusionRules* exclusions) {
  sys::Fd sourceFd;
  sys::OpenFolderPath(source, true, sourceFd);
  return CountMirrorDeletionsAt(sourceFd.get(), source, destination, subFolders, exclusions);
}

}  // namespace qv
