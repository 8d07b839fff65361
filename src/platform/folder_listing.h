#pragma once
// The names of one folder with their kinds, read once without examining each entry, in the
// order of the folder enumeration (names compared without regard to case, then by case).
// Used where only names and kinds matter: the subfolders to walk and the mirror comparison.
#include <sys/types.h>

#include <QString>
#include <vector>

namespace qv {

struct FolderListing {
  struct Entry {
    QString name;
    bool isFolder = false;  // a real folder (never a link to one)
    bool isLink = false;    // a symbolic link
    dev_t dev = 0;          // identity of a folder (isFolder only)
    ino_t ino = 0;
  };
  int error = 0;  // 0 or the errno value of the failure (nothing is listed then)
  dev_t dev = 0;  // identity of the folder listed
  ino_t ino = 0;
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

// The device and inode of a path (links followed when followLink). False when it is not a
// folder or cannot be read.
bool FolderIdentity(const QString& folder, bool followLink, dev_t& dev, ino_t& ino);

}  // namespace qv
