#pragma once
// The names of one folder with their kinds, read once without examining each entry, in the
// order of the folder enumeration (names compared without regard to case, then by case).
// Used where only names and kinds matter: the subfolders to walk and the mirror comparison.
#include <QString>
#include <vector>

#include "platform/file_status.h"
#include "util/sys_error.h"

namespace qv {

struct FolderListing {
  struct Entry {
    QString name;
    bool isFolder = false;  // a real folder (never a link to one)
    bool isLink = false;    // a symbolic link
    FileId id;              // identity of a folder (isFolder and withIdentity only)
  };
  SysError error;  // the failure (nothing is listed then)
  FileId id;       // identity of the folder listed
  std::vector<Entry> entries;
};

struct ListOptions {
  bool followLink = false;    // a link named by the path itself is followed (a folder the
                              // user chose); otherwise a link is refused with ENOTDIR
  bool foldersOnly = false;   // only the subfolders are listed
  bool withIdentity = false;  // each subfolder's device and inode are read too
  bool sorted = true;         // in enumeration order; otherwise in no particular order
};

// Lists folder (a trailing "/" is ignored).
FolderListing ListFolder(const QString& folder, const ListOptions& options);

// Lists the open folder dirFd (its own descriptor is not moved on).
FolderListing ListFolderAt(int dirFd, const ListOptions& options);

// Sorts entries in the enumeration order.
void SortEntries(std::vector<FolderListing::Entry>& entries);

// The identity of a folder's path (links followed when followLink); ENOTDIR when it is not a
// folder.
SysResult<FileId> FolderIdentity(const QString& folder, bool followLink);

}  // namespace qv
