/*
 * Finds where a job's latest backup lies and checks it. A compressed job has its archive tested as
 * a whole; for other jobs the source is walked with the found folder as destination, and each
 * selected file is compared with its copy. The comparing threads take indexes from a shared
 * counter and write results into separate slots of one vector. Problems are gathered after the
 * threads have joined, so their order does not depend on timing.
 */
#include "run/verify_backup.h"

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "archive/seven_zip.h"
#include "engine/preview_walk.h"
#include "model/backup_job.h"
#include "paths/date_tags.h"
#include "platform/own_files.h"
#include "platform/path_helpers.h"
#include "platform/posix_fs.h"
#include "run/retention.h"
#include "run/run_driver.h"
#include "util/name_codec.h"
#include "util/run_control.h"

namespace qv {

namespace {

enum class Match { Same, Differs, Missing, Unreadable };

constexpr size_t kBlock = 1 << 20;

// Compares two regular files block by block; links by their targets. Never follows a link.
Match Compare(const QString& source, const QString& copy) {
  const QByteArray sourcePath = NameToBytes(source);
  const QByteArray copyPath = NameToBytes(copy);
  // The copy is examined first, so when neither side can be read the answer is Missing, not
  // Unreadable.
  const SysResult<FileStatus> c = sys::StatPath(copyPath, false);
  if (!c.ok()) return Match::Missing;
  const SysResult<FileStatus> s = sys::StatPath(sourcePath, false);
  if (!s.ok()) return Match::Unreadable;
  if (s->IsLink() || c->IsLink()) {
    if (!s->IsLink() || !c->IsLink()) return Match::Differs;
    QByteArray a;
    QByteArray b;
    if (sys::ReadLinkAt(AT_FDCWD, sourcePath, a) != 0 ||
        sys::ReadLinkAt(AT_FDCWD, copyPath, b) != 0)
      return Match::Unreadable;
    return a == b ? Match::Same : Match::Differs;
  }
  if (!c->IsRegular()) return Match::Differs;
  // Different sizes settle the answer without opening either file.
  if (s->size != c->size) return Match::Differs;
  sys::Fd a;
  sys::Fd b;
  // O_NOFOLLOW makes the open fail if a link has taken the file's place since the check above;
  // O_NONBLOCK keeps it from waiting on a pipe.
  if (sys::OpenPath(sourcePath, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0, a) != 0 ||
      sys::OpenPath(copyPath, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0, b) != 0)
    return Match::Unreadable;
  // Each thread keeps its two 1 MiB buffers from file to file, so many small files do not cost an
  // allocation each.
  thread_local std::vector<char> bufferA(kBlock), bufferB(kBlock);
  for (qint64 offset = 0;; offset += static_cast<qint64>(kBlock)) {
    size_t doneA = 0;
    size_t doneB = 0;
    if (sys::ReadAt(a.get(), offset, bufferA.data(), kBlock, doneA) != 0 ||
        sys::ReadAt(b.get(), offset, bufferB.data(), kBlock, doneB) != 0)
      return Match::Unreadable;
    if (doneA != doneB || std::memcmp(bufferA.data(), bufferB.data(), doneA) != 0)
      return Match::Differs;
    // A short block counts as the end. Files of exactly 1 MiB fill the first block, so a second
    // read of 0 bytes on both sides ends the loop.
    if (doneA < kBlock) return Match::Same;
  }
}

QString NewestArchiveIn(const QString& folder) {
  // The last name is taken as the newest, so this depends on the order FileNamesIn gives.
  QStringList names = FileNamesIn(folder, {QStringLiteral("*時.7z")}, /*withHidden=*/false);
  return names.isEmpty() ? QString() : AddBackslash(folder) + names.last();
}

}  // namespace

QString LatestBackupOf(const BackupJob& job) {
  BackupJob run = job;
  SetRunPaths(run);
  const QString& now = run.Destination.RunPath;
  if (job.Compressed) {
    const QString recorded = NewestRecordedRun(job, true);
    return recorded.isEmpty() ? NewestArchiveIn(now) : recorded;
  }
  const QString runFolder = DatedRunFolder(job.Destination.Path, now);
  if (!runFolder.isEmpty()) {
    const QString recorded = NewestRecordedRun(job, false);
    // The part below the dated folder is carried over to the recorded run: with run folder /b/D2,
    // path /b/D2/docs and record /b/D1 the result is /b/D1/docs/.
    if (!recorded.isEmpty()) return AddBackslash(recorded + now.mid(runFolder.size()));
  }
  return AddBackslash(now);
}

VerifyResult VerifyLatestBackup(const BackupJob& job, const ExclusionRules* exclusions, int workers,
                                const CancelFlag* cancel) {
  VerifyResult result;
  const QString where = LatestBackupOf(job);
  // Leaving `where` empty makes Ok() false, so a backup that was not found does not pass as
  // verified.
  if (where.isEmpty() || !sys::StatPath(NameToBytes(where), true).ok()) return result;
  result.where = where;
  if (job.Compressed) {
    if (!TestArchive(where, job.Encrypt ? job.Password : QString(), cancel))
      result.problems << QStringLiteral("壓縮檔測試失敗：") + where;
    return result;
  }
  BackupJob walked = job;
  walked.Source.RunPath = job.Source.Path;
  const std::vector<SelectedFile> files = SelectedFiles(walked, exclusions, where, cancel);
  std::vector<Match> matches(files.size(), Match::Same);
  std::atomic<size_t> next{0};
  const auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < files.size();) {
      if (cancel != nullptr && *cancel) return;
      matches[i] = Compare(files[i].source, files[i].destination);
    }
  };
  // Many small files gain from several readers; one is enough for a few.
  const int threads = std::clamp<int>(std::min<qint64>(workers, qint64(files.size()) / 16), 1, 64);
  // The calling thread works too, so the pool holds one fewer: 100 files and 8 workers give min(8,
  // 100 / 16 = 6) = 6, that is five pool threads and this one.
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  result.checked = static_cast<qint64>(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    switch (matches[i]) {
      case Match::Same:
        break;
      case Match::Differs:
        result.problems << QStringLiteral("不同：") + files[i].source;
        break;
      case Match::Missing:
        result.problems << QStringLiteral("缺少：") + files[i].source;
        break;
      case Match::Unreadable:
        result.problems << QStringLiteral("無法讀取：") + files[i].source;
        break;
    }
  }
  return result;
}

}  // namespace qv
