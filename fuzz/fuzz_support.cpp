#include "fuzz_support.h"

#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>

// Read by AddressSanitizer at start-up; ASAN_OPTIONS still overrides each setting.
// - The stacks of allocations and frees are unwound with debug information. The fast
//   frame-pointer walk goes astray in system libraries built without frame pointers (Qt)
//   and records a new bogus stack at nearly every free, which the sanitizer keeps for good:
//   a long run grows past libFuzzer's memory limit.
// - Freed memory is held back 64 MB deep instead of 256 MB: far more than one input needs
//   to catch a use after free, and it leaves the memory limit for the code under test.
extern "C" const char* __asan_default_options() {
  return "fast_unwind_on_malloc=0:quarantine_size_mb=64";
}

namespace qv::fuzz {
namespace {

QString& Folder() {
  static QString folder;
  return folder;
}

// Removes a folder and what it holds; a link in its place is removed, not followed.
void RemoveTree(const QString& path) {
  const QFileInfo info(path);
  if (info.isSymLink() || !info.isDir())
    QFile::remove(path);
  else
    QDir(path).removeRecursively();
}

void RemoveFolder() { RemoveTree(Folder()); }

}  // namespace

QByteArray ScratchFolder(const char* target) {
  if (Folder().isEmpty()) {
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm")
                                                                   : QStringLiteral("/tmp");
    const QString prefix = QStringLiteral("quorvane-%1-fuzz-").arg(QLatin1String(target));
    const QFileInfoList found =
        QDir(base).entryInfoList({prefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : found) {
      bool ok = false;
      const long pid = info.fileName().mid(prefix.size()).toLong(&ok);
      if (ok && pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
        RemoveTree(info.filePath());
    }
    Folder() = base + QLatin1Char('/') + prefix + QString::number(::getpid());
    RemoveTree(Folder());
    QDir().mkpath(Folder());
    std::atexit(RemoveFolder);
  }
  return QFile::encodeName(Folder());
}

}  // namespace qv::fuzz
