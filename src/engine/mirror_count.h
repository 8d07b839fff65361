#pragma once
// How much a mirror run would delete, counted before it begins: the files below the
// destination (links and other entries that are no folders included) and those of them the
// run would remove, since no entry of the same name and kind stands in the source (a folder
// missing from the source takes every file below it). Names and kinds only, read without
// examining each entry; never through a link; folders the exclusion rules leave out are not
// entered on the source side, and their files count as kept.
#include <QString>
#include <QtGlobal>
#include <vector>

#include "platform/folder_listing.h"

namespace qv {

struct ExclusionRules;

struct MirrorDeletionCount {
  qint64 destinationFiles = 0;
  qint64 deleted = 0;
  bool complete = true;  // false when a folder could not be listed (the count is low)
  // The share deleted exceeds percent (1-100) of the destination's files.
  bool Exceeds(int percent) const {
    return destinationFiles > 0 && deleted * 100 > static_cast<qint64>(percent) * destinationFiles;
  }
};

// The entries of a destination folder's listing that no entry of the same name and kind
// (folder or not) in the source folder's listing stands for: what a mirror run removes there.
std::vector<FolderListing::Entry> WithoutCounterpart(const FolderListing& source,
                                                     const FolderListing& destination);

// The files below the open folder fd (every entry that is no folder, links included), never
// through a link; folders (when given) gets the folders below it. complete (when given) is
// cleared when a folder could not be read.
qint64 FilesBelow(int fd, qint64* folders = nullptr, bool* complete = nullptr);

// Whether an entry that is no folder (a link included) stands anywhere below the open folder
// fd, never through a link; unreadable is the answer for a folder that cannot be read.
bool HoldsAnyFile(int fd, bool unreadable);

// The count for a mirror of the open source folder sourceFd (its path source, for the
// exclusion rules) into destination. A source folder that is the destination itself is not
// walked by the run: its counterpart's files count as kept.
MirrorDeletionCount CountMirrorDeletionsAt(int sourceFd, const QString& source,
                                           const QString& destination, bool subFolders,
                                           const ExclusionRules* exclusions);
MirrorDeletionCount CountMirrorDeletions(const QString& source, const QString& destination,
                                         bool subFolders, const ExclusionRules* exclusions);

}  // namespace qv
