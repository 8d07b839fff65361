#pragma once
// What tells that a file changed on disk without reading it: its identity, size and times.
#include <QString>
#include <QtGlobal>

#include "platform/file_status.h"

namespace qv {

struct FileSignature {
  bool exists = false;
  FileId id;  // a file replaced by a rename is a new identity
  qint64 size = 0;
  qint64 modifiedNs = 0;
  qint64 changedNs = 0;
  bool operator==(const FileSignature&) const = default;
};

// The signature of the file at path (links followed); a blank one when there is none.
FileSignature SignatureOf(const QString& path);

}  // namespace qv
