#pragma once
// Shared by the fuzz targets: sanitizer settings and a scratch folder of the process's own.
#include <QByteArray>

namespace qv::fuzz {

// An empty folder of this process's own under /dev/shm (memory-backed) or /tmp, removed
// when the process exits (libFuzzer ends a timed run with exit()). Folders that runs of
// the same target left behind when they crashed are removed first.
QByteArray ScratchFolder(const char* target);

}  // namespace qv::fuzz
