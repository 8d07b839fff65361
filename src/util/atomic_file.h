#pragma once
// Files the program writes for itself are replaced whole or not at all.
#include <QByteArray>
#include <QString>

namespace qv {

// Writes data to a new temporary file in the target's folder, flushes it to disk and
// renames it over the target. The previous file stays untouched when anything fails.
// ownerOnly gives the file mode 0600; otherwise an existing file keeps its mode and a new
// one gets 0666 less the umask. Returns 0 or the errno value of the failure.
int WriteFileAtomically(const QString& path, const QByteArray& data, bool ownerOnly = false);

}  // namespace qv
