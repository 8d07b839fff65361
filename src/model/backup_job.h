#pragma once
// The job record and one side of a job.
#include <QString>
#include <QtGlobal>
#include <vector>

#include "platform/file_record.h"
#include "util/date_value.h"

namespace qv {

// The kind of a folder path: kPathLocal, kPathNetwork or kPathFtp (util/file_record.h).

// One side of a job: the source or the destination.
struct PathBlock {
  qint32 Kind = kPathLocal;  // GetPathKind of Path
  QString Path;              // as the user gave it (the editor stores it ending in "/")
  QString RunPath;           // as the current run uses it (date tags expanded); never saved
};

// Everything the program knows about one scheduled backup. Fields marked "saved" are
// written to Backup.rtm; the rest live only while the program runs.
struct BackupJob {
  bool Deleted = false;        // removed in the editor; skipped by saves and job lists
  bool Active = false;         // saved: takes part in scheduled runs
  qint32 ListPosition = 0;     // row in a job list (Index + 1 after loading)
  qint32 Index = -1;           // position in JobTable; -1 for a new job not yet added
  QString Name;                // saved: trimmed, unique without regard to case
  PathBlock Source;            // saved: path (kind recomputed)
  PathBlock Destination;       // saved: path (kind recomputed)
  QString FileTypes;           // saved: ";"-separated wildcard patterns
  bool SkipFileTypes = false;  // saved: true leaves matching files out
  bool SubFolders = false;     // saved: sub-folders are included
  bool Compressed = false;     // saved: compressed mode
  bool ChangedOnly = false;    // saved: only new or changed files (differential, mirror)
  bool Mirror = false;         // saved: mirror mode
  bool CreateSourceFolder =
      false;                // saved: the source folder's name is added below the destination
  DateValue NextRun = 0;    // saved: when the job is next due; 0 none
  qint32 EveryMinutes = 0;  // saved: the repeat interval, added part by part at each step
  qint32 EveryHours = 0;    // saved
  qint32 EveryDays = 0;     // saved
  qint32 EveryWeeks = 0;    // saved
  qint32 EveryMonths = 0;   // saved
  qint32 RefusedDays = 0;   // saved: bit 2^d set for a refused week day d (1 Sunday ... 7 Saturday)
  DateValue RunStart = 0;   // when the current or last run started
  DateValue LastRun = 0;    // saved: when the job last ran; 0 never
  bool Interrupted = false;  // the last run was cancelled
  qint32 SourceFolders = 0;  // statistics of the last run ...
  qint32 MirrorDeletedFolders = 0;
  qint32 CopiedFiles = 0;
  qint32 MirrorDeletedFiles = 0;
  qint32 ExistingFiles = 0;
  qint32 FailedFiles = 0;
  qint32 WarningFiles = 0;
  qint64 BytesCopied = 0;       // ... bytes copied
  QString RunProblem;           // why the last run failed as a whole (its destination could
                                // not be written); empty when nothing did. Not saved.
  bool RecycleDeleted = false;  // saved: mirror mode moves removed items to the trash
  bool LimitSize = false;       // saved: a file-size limit applies
  qint32 SizeLimitKB = 0;       // saved: the limit in kilobytes
  bool Encrypt = false;         // saved: the archive is protected by Password
  QString Password;             // saved: the archive password
};

// The Kind of a folder path: "ftp://" (any case) 3, two leading separators 2, else 1.
qint32 GetPathKind(const QString& path);

// The editor's mode list and the flags it stands for.
enum class BackupMode : int { Full = 0, Differential = 1, Mirror = 2, Compressed = 3 };
// Compressed wins over Mirror, Mirror over ChangedOnly, as the flags are written by SetBackupMode.
BackupMode GetBackupMode(const BackupJob& job);
// Sets Compressed, ChangedOnly and Mirror for the mode; RecycleDeleted is cleared outside
// mirror mode.
void SetBackupMode(BackupJob& job, BackupMode mode);

// The folder a new job copies to: the user's home folder + "/Backup/".
QString DefaultDestinationPath();

// Fills the fields that the editor's "new job" action sets: Index -1, the default name,
// paths, patterns, flags, a 10-minute interval starting today at 01:00 moved forward to
// now, cleared results and the default archive password. ListPosition, Compressed,
// LimitSize, SizeLimitKB and the run counts that it does not name keep their values.
void FillNewJobDefaults(BackupJob& job);

// The editor's delete: marks the record Deleted and clears it in place; it keeps its
// place in the table until the next save skips it.
void ClearDeletedJob(BackupJob& job);

}  // namespace qv
