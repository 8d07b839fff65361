#pragma once
// What tells that a file changed on disk without reading it: its identity, size and times.
#include <QString>
#include <QtGlobal>

namespace qv {

struct FileSignature {
  bool exists = false;
  quint64 device = 0;
  quint64 inode = 0;  // a file replaced by a rename is a new inode
  qint64 size = 0;
  qint64 modifiedNs = 0;
  qint64 changedNs = 0;
  bool operator==(const FileSignature&) const = default;
};

// The signature of the file at path (links followed); a blank one when there is none.
FileSignature SignatureOf(const QString& path);

}  // namespace qv
