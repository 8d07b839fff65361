#pragma once
// Backup.rtm, the job table's file: one job a line in the system code page, 24 fields each
// followed by a TAB, lines ended by CR LF (a CR alone also ends a line when reading, a LF
// alone does not). The file holds the archive passwords, so it is written owner-only.
#include <QByteArray>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "model/backup_job.h"
#include "util/prompter.h"
#include "util/sys_error.h"

namespace qv {

constexpr int kJobFieldCount = 24;
// Fields 0 to 13 are required; shorter lines are not job lines.
constexpr int kRequiredJobFields = 14;

// DataFolder()/Backup.rtm.
QString JobSettingsPath();

// One line (without its line end) as a job, or nothing when it is not a job line. A field
// that does not convert keeps the default of a blank record. Index and ListPosition are
// left to the caller.
std::optional<BackupJob> ParseJobLine(const QString& line);

// The line of a job without its line end. Name and paths lose the blanks (U+0020) before and
// after them and keep every other character; dates are in the form every locale reads back
// (StoredDateText). In the pattern list and the password a TAB or a line break becomes a blank.
// A record that does not fit the file (JobFitsTheFile) must not be written.
QString JobLineText(const BackupJob& job);

// False when the name or a path holds a TAB or a CR, which would split the record: such a
// record cannot be stored as it is. (A LF alone reads back as part of its field.)
bool JobFitsTheFile(const BackupJob& job);

// A date of the file that the locales which may have written it read as different days.
struct UncertainDate {
  qint32 job = 0;        // index in the table
  bool nextRun = false;  // NextRun, else LastRun
  QString text;
  DateValue taken = 0;              // the value the record holds
  std::vector<DateValue> readings;  // every reading, earliest first
  bool byUserLocale = false;        // taken is the user's locale's reading, else the earliest
};

struct JobTableReadResult {
  bool anyLoaded = false;       // at least one job line
  bool nextRunChanged = false;  // an overdue job was moved on: the file should be rewritten
  std::vector<UncertainDate> uncertainDates;
};

// The answer to an overdue active job (its NextRun is the missed time): run it now (it stays
// due) or later (it moves on).
using OverdueAsk = std::function<OverdueAnswer(const BackupJob& job, DateValue missed)>;

// Fills table (emptied first) from the bytes of a settings file (a leading UTF-8 byte-order
// mark is skipped) and, unless keepOverdue, moves inactive overdue jobs on and asks about
// active ones (in table order; after an answer that timed out, that answer holds for the
// rest). Without ask they stay due.
JobTableReadResult ReadJobTable(const QByteArray& bytes, std::vector<BackupJob>& table,
                                bool keepOverdue, const OverdueAsk& ask = {});

// The bytes without a leading UTF-8 byte-order mark.
QByteArray WithoutByteOrderMark(const QByteArray& bytes);

// The bytes of a settings file for every record that is not Deleted.
QByteArray WriteJobTable(const std::vector<BackupJob>& table);

// What the loads and saves of Backup.rtm know beyond the table. The program keeps one.
struct JobFile {
  // The program was started with job names: loads leave overdue jobs as they are.
  bool StartedFromCommandLine = false;
  // A load that moved overdue jobs on saves the table at once. The service, which holds the
  // data folder's lock only while it runs jobs, leaves that to its next save under the lock.
  bool SaveMovesOnLoad = true;
  // A load moved jobs on and the file does not hold that yet.
  mutable bool unsavedMoves = false;
  // Backup.rtm when the last load found it but could not read it; empty otherwise.
  QString unreadablePath;
  // The uncertain dates told already (each is told once).
  QSet<QString> toldDates;
  // What the last save wrote to Backup.rtm (empty before one).
  mutable QByteArray written;
};

// What a load of Backup.rtm met; its caller tells the user (run/job_table_load.h).
struct JobLoadResult {
  SysError readError;  // the read's error when the file stands but could not be read
  JobTableReadResult read;
};

// The first step of a load: rebuilds table (the program's jobs in list order; element i has
// Index i after every load) from Backup.rtm, dealing with overdue jobs as ReadJobTable does
// unless the program was started with job names. A missing file gives an empty table; an
// unreadable one is then kept from being written over until a later load reads it (or finds
// it gone).
JobLoadResult ReadJobSettings(std::vector<BackupJob>& table, JobFile& file, const OverdueAsk& ask);
// The last step: jobs the load moved on are saved at once (SaveMovesOnLoad), or else marked
// unsaved.
void KeepLoadMoves(std::vector<BackupJob>& table, JobFile& file, const JobLoadResult& load);

// Writes table to Backup.rtm whole or not at all; true when the file was written. On
// success the names and paths of the records are trimmed as they were written. False
// without writing while the file on disk is one the last load could not read, and while a
// record does not fit the file (JobFitsTheFile): the file keeps the jobs as they were.
bool SaveJobSettings(std::vector<BackupJob>& table, const JobFile& file);
// SaveJobSettings unless the last save wrote the table as it is now.
bool SaveJobSettingsIfChanged(std::vector<BackupJob>& table, const JobFile& file);

}  // namespace qv
