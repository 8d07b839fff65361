#include "engine/mirror_count.h"

#include <QHash>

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

// Every file below the open folder fd (all of them would go).
void CountAll(MirrorDeletionCount& count, int fd) {
  const FolderListing listing = ListFolderAt(fd, Plain());
  if (listing.error != 0) {
    count.complete = false;
    return;
  }
  for (const FolderListing::Entry& e : listing.entries) {
    if (!e.isFolder) {
      count.destinationFiles += 1;
      count.deleted += 1;
      continue;
    }
    sys::Fd sub;
    if (sys::OpenFolderAt(fd, NameToBytes(e.name), sub) != 0) {
      count.complete = false;
      continue;
    }
    CountAll(count, sub.get());
  }
}

// Every file below the open folder fd, none of them deleted.
void CountKept(MirrorDeletionCount& count, int fd) {
  const qint64 deleted = count.deleted;
  CountAll(count, fd);
  count.deleted = deleted;
}

void CountLevel(MirrorDeletionCount& count, int sourceFd, int destinationFd,
                const QString& sourcePath, bool subFolders, const ExclusionRules* exclusions) {
  const FolderListing source = ListFolderAt(sourceFd, Plain());
  const FolderListing destination = ListFolderAt(destinationFd, Plain());
  if (source.error != 0 || destination.error != 0) {
    // The run deletes nothing where the source cannot be listed.
    if (destination.error == 0) CountKept(count, destinationFd);
    count.complete = false;
    return;
  }
  QHash<QString, bool> inSource;  // name -> is a folder
  for (const FolderListing::Entry& e : source.entries) inSource.insert(e.name, e.isFolder);
  for (const FolderListing::Entry& e : destination.entries) {
    const auto found = inSource.constFind(e.name);
    const bool counterpart = found != inSource.constEnd() && found.value() == e.isFolder;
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
    if (!counterpart) {
      CountAll(count, sub.get());
      continue;
    }
    const QString path = AddBackslash(sourcePath + e.name);
    sys::Fd sourceSub;
    if (!subFolders || (exclusions != nullptr && IsExcludedFolder(*exclusions, path)) ||
        sys::OpenFolderAt(sourceFd, NameToBytes(e.name), sourceSub) != 0) {
      CountKept(count, sub.get());
      continue;
    }
    CountLevel(count, sourceSub.get(), sub.get(), path, subFolders, exclusions);
  }
}

}  // namespace

MirrorDeletionCount CountMirrorDeletions(const QString& source, const QString& destination,
                                         bool subFolders, const ExclusionRules* exclusions) {
  MirrorDeletionCount count;
  sys::Fd sourceFd;
  sys::Fd destinationFd;
  if (sys::OpenFolderPath(destination, true, destinationFd) != 0) return count;  // nothing there
  if (sys::OpenFolderPath(source, true, sourceFd) != 0) {
    count.complete = false;
    return count;
  }
  CountLevel(count, sourceFd.get(), destinationFd.get(), AddBackslash(source), subFolders,
             exclusions);
  return count;
}

}  // namespace qv
