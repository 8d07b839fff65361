#pragma once
// Keys of exclusion rules and of the paths they are matched against. Paths use "/"; a
// path's drive is its mount point, or "//server/share" for a network path.
#include <QString>

namespace qv {

// The key of one path.
struct ExcPathKey {
  QString Path;
  QString Drive;
  QString Folder;
  QString File;
  QString DriveKey;   // Drive in lower case
  QString FolderKey;  // Folder through NormalizeFolderPattern
  QString FileKey;    // File in lower case
};

// Lower case, trimmed; unless "/" or "*": "*/" put in front when it begins with neither "/"
// nor "*", then "/*" appended when it ends with neither. "Temp/" gives "*/temp/", "abc"
// gives "*/abc/*", an empty text "*/".
QString NormalizeFolderPattern(const QString& text);

// Where a path's drive ends and its rest begins: for a path beginning with exactly two "/",
// the drive is "//server/share" (or "//server" when no share follows) and the rest begins
// with the "/" after it; for any other absolute path the drive is its mount point as the
// mount table writes it, and the rest is what follows the mount point ("/" the whole path);
// a relative path has no drive.
struct ExcDriveSplit {
  QString drive;
  qsizetype restStart = 0;
};
ExcDriveSplit SplitExcDrive(const QString& path);

// Drive as above; Folder the rest up to and including its last "/" (empty when it has
// none); File what follows.
ExcPathKey SplitExcPath(const QString& path);

}  // namespace qv
