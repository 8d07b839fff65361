#pragma once
// One run: its settings, taken from the job when the run starts, and its statistics. The
// run's driver makes one per run and hands it to every part of the run that reads a setting
// or counts, so that a new run starts from nothing in one line and a test builds its own.
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <atomic>
#include <memory>

#include "logs/run_log.h"
#include "model/run_counts.h"
#include "platform/posix_fs.h"
#include "util/run_control.h"

namespace qv {

struct BackupJob;
struct BackupPreview;
struct ExclusionRules;

struct RunSettings {
  qint64 sizeLimitBytes = -1;  // files above it are left out; -1: no limit
  bool encrypt = false;        // the archive of a compressed run is encrypted
  QString password;            // the archive password
  int restoreMode = 0;         // RunControl::RestoreMode when the run started
  int compressLevel = 1;       // RunControl::CompressLevel when the run started
  int workers = 0;             // files worked on at once; 0 or 1: one after the other
  // The previous run's folder for this run's destination, to link unchanged files from;
  // empty: every file is copied. It lies below previousRunBase (the folder that holds the
  // runs), from which it is opened one folder at a time, never through a link.
  QString previousRunPath;
  QString previousRunBase;
  // The user refused this mirror run's deletions before it began: it only copies.
  bool deletionsRefused = false;
  // The files this mirror run may delete in all (what the deletion guard allowed); -1: no
  // limit.
  qint64 deletionBudget = -1;

  // The settings of a run of job: the size limit only when switched on and within range.
  static RunSettings Of(const BackupJob& job);
};

// A folder as it was on disk when the run looked, to recognise it under another spelling.
struct KnownFolder {
  bool known = false;
  FileId id;
};

// The files a mirror run may still delete, taken one by one where a file is deleted, by the
// walk and its workers alike: once spent, nothing more is deleted.
class DeletionBudget {
 public:
  explicit DeletionBudget(qint64 files) : total_(files), left_(files) {}
  qint64 Total() const { return total_; }
  // False when the budget is spent: the file stays.
  bool Take() {
    if (left_.fetch_sub(1, std::memory_order_relaxed) > 0) return true;
    spent_.store(true, std::memory_order_relaxed);
    return false;
  }
  bool Spent() const { return spent_.load(std::memory_order_relaxed); }

 private:
  const qint64 total_;
  std::atomic<qint64> left_;
  std::atomic<bool> spent_{false};
};

// The guard of a mirror run's deletions (see mirror_delete.h).
struct MirrorGuard {
  bool stopped = false;
  QString root;
  FileId rootId;
  std::shared_ptr<DeletionBudget> budget;  // none: no limit
  bool Stopped() const { return stopped || (budget != nullptr && budget->Spent()); }
};

// Lines a run writes while files decided before them are still in flight wait behind those
// files, so that the log keeps the order of the walk (files_in_flight.h).
class LineHolder {
 public:
  // False when nothing is in flight: the line is written at once. note: a line of a preview
  // (RunContext::Note).
  virtual bool Hold(const QString& line, bool note) = 0;

 protected:
  ~LineHolder() = default;
};

struct RunContext {
  RunSettings settings;
  // The program's request to stop the run; none: the run is never asked to stop.
  const CancelFlag* cancel = nullptr;
  bool Cancelled() const { return cancel != nullptr && *cancel; }
  // The program's run log; none: the run's lines go nowhere.
  RunLog* log = nullptr;
  // While files are in flight: where the run's other lines wait.
  LineHolder* held = nullptr;
  void Log(const QString& line) const {
    if (held != nullptr && held->Hold(line, false)) return;
    if (log != nullptr) log->Write(line);
  }
  // A preview: the run decides as it always does and changes nothing; what it would do is
  // told here (see preview_walk.h). None: a run.
  BackupPreview* preview = nullptr;
  // A line of the preview, in the order of the run's log.
  void Note(const QString& line) const;
  // A line whose text after head a worker encoded (RunLog::Encode); written at once, for the
  // report of a file in walk order.
  void LogEncoded(const QString& head, const QByteArray& encoded) const {
    if (log != nullptr) log->WriteEncoded(head, encoded);
  }
  RunCounts counts;
  // Files the walk has listed so far (taken up or excluded), for the run's progress.
  qint64 filesFound = 0;
  // The exclusion rules the run applies; none (a context built without them) excludes
  // nothing.
  const ExclusionRules* exclusions = nullptr;
  // The job's source root as the run driver opened it, for the deletion guard's count and
  // the walk alike; none: the walk opens the source by its path.
  const sys::Fd* sourceRoot = nullptr;
  // The run's destination folder (a restore: its target), once opened.
  KnownFolder destination;
  // The first failure to make or open the run's destination root: "目的地無法寫入：<the
  // folder>（<the error>）"; empty while there is none.
  QString destinationProblem;
  MirrorGuard mirror;
  // A compressed run: the source folders, the names its list file gave the archiver, and
  // the lines for its run log gathered before the log is opened.
  QStringList sourceList;
  QStringList listedNames;
  QStringList archiveNotes;
};

}  // namespace qv
