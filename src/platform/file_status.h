#pragma once
// The status of one file system object as the platform reads it, and its identity: the one
// record of these above the platform.
#include <QtGlobal>

namespace qv {

// The identity of a file system object: its device and inode. A file replaced by a rename
// is a new identity.
struct FileId {
  quint64 dev = 0;
  quint64 ino = 0;
  bool operator==(const FileId&) const = default;
};

// Permission bits, of FileStatus::mode and of the modes the platform's calls take.
constexpr quint32 kModePermissions = 07777;
constexpr quint32 kModeOwnerAll = 0700;
constexpr quint32 kModeOwnerRead = 0400;
constexpr quint32 kModeOwnerWrite = 0200;
constexpr quint32 kModeOwnerExecute = 0100;
constexpr quint32 kModeAnyExecute = 0111;  // owner, group or others

struct FileStatus {
  FileId id;
  quint32 mode = 0;       // type and permission bits
  quint64 links = 0;      // hard links; 0 for a file open after its last name went
  quint32 owner = 0;      // the owner's user id
  qint64 size = 0;        // bytes (of a link: its target text)
  qint64 accessedNs = 0;  // last access, nanoseconds since 1970-01-01 UTC
  qint64 modifiedNs = 0;  // last modification
  qint64 changedNs = 0;   // last status change

  bool IsFolder() const { return (mode & kTypeMask) == kTypeFolder; }
  bool IsLink() const { return (mode & kTypeMask) == kTypeLink; }
  bool IsRegular() const { return (mode & kTypeMask) == kTypeRegular; }
  quint32 Permissions() const { return mode & kModePermissions; }

  // The type field of mode (the values of the kernel, checked where the record is filled).
  static constexpr quint32 kTypeMask = 0170000;
  static constexpr quint32 kTypeFolder = 0040000;
  static constexpr quint32 kTypeLink = 0120000;
  static constexpr quint32 kTypeRegular = 0100000;
};

}  // namespace qv
