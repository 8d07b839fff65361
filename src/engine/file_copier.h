#pragma once
// Copies one file: its bytes in 64 KiB blocks, then its access and last-write times, then its
// permission bits. An existing destination is set aside under a temporary name until the new
// copy is complete and comes back after any failure or cancel. A symbolic link is copied as a
// link; fifos, sockets and devices are never opened.
#include <QString>
#include <QtGlobal>

#include "engine/records.h"
#include "util/sys_error.h"

namespace qv {

class CancelFlag;
class ProgressSink;

// The outcome of one copy. A copy that is not attempted (an FTP path) is all zero/empty,
// which reads as success.
struct CopyResult {
  SysError Error;           // the failure (-1 for a cancel): the data were not copied completely
  bool Warning = false;     // copied, but the times or the permissions could not be set
  QString ErrorText;        // empty, or the message of the last problem
  qint64 BytesCopied = 0;   // the source's size after a complete copy, else 0
  bool SourceGone = false;  // failed because no source stood under its name any more

  bool Failed() const { return !Error.ok(); }
};

constexpr qint64 kCopyBlockSize = 65536;

// The source record needs FullPath, Folder, Kind, IsLink and IsSpecial (size, times and
// permissions are read from the opened file); the destination record FullPath, Folder, Kind
// and whether it exists (Found, IsFolder, Error). A destination in an open folder (FolderFd
// and Name) that was not looked up (neither Found nor Error) is written as if its name were
// free, and replaces what it finds there when it takes the name (never a folder). progress (when
// given) receives a report before the first block and after every block. A pending cancel (when
// given) is honoured before every block and is never cleared here.
CopyResult ApiCopyFile(const FileSearchRec& source, const FileSearchRec& destination, bool replace,
                       ProgressSink* progress, const CancelFlag* cancel = nullptr);
CopyResult ApiCopyFileData(const FileSearchRec& source, const FileSearchRec& destination,
                           bool replace, ProgressSink* progress,
                           const CancelFlag* cancel = nullptr);

}  // namespace qv
