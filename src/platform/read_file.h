#pragma once
// Reads a whole regular file. Directories, pipes and devices are refused, so that a
// misplaced special file can neither hang the reader nor feed it without end.
#include <QByteArray>
#include <QString>

#include "util/sys_error.h"

namespace qv {

// The bytes, or the failure (EISDIR for a folder, EINVAL for another file that is not a
// regular file).
SysError ReadRegularFile(const QString& path, QByteArray& bytes);

// As ReadRegularFile, but reads at most maxBytes; whole tells whether that was the file's end.
SysError ReadRegularFileStart(const QString& path, qint64 maxBytes, QByteArray& bytes, bool& whole);

}  // namespace qv
