#pragma once
// Run-wide settings that the run driver takes from the job for the other parts of the run.
#include <QString>
#include <QtGlobal>

namespace qv {

extern int RunSizeLimitOn;       // 1: files above the size limit are left out; 0: no limit
extern QString RunSizeLimitKB;   // the limit in KB as decimal text
extern int RunEncryptOn;         // 1: the archive of a compressed run is encrypted
extern QString RunPassword;      // the archive password of the run

// The size limit in bytes, or -1 when no limit applies (switch off or unreadable text).
qint64 RunSizeLimitBytes();

}  // namespace qv
