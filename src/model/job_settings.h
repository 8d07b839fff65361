#pragma once
// Backup.rtm, the job table's file: one job a line in the system code page, 24 fields each
// followed by a TAB, lines ended by CR LF (a CR alone also ends a line when reading, a LF
// alone does not). The file holds the archive passwords, so it is written owner-only.
#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

#include "model/backup_job.h"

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

// The line of a job without its line end. Name and paths are trimmed; a TAB or a line
// break inside a text would split the record, so each becomes a blank.
QString JobLineText(const BackupJob& job);

// Splits file text into lines as the reader sees them.
std::vector<QString> SplitJobLines(const QString& text);

struct JobTableReadResult {
  bool anyLoaded = false;       // at least one job line
  bool nextRunChanged = false;  // an overdue job was moved on: the file should be rewritten
};

// Fills table (emptied first) from the bytes of a settings file and, unless keepOverdue,
// deals with overdue jobs through the prompter.
JobTableReadResult ReadJobTable(const QByteArray& bytes, std::vector<BackupJob>& table,
                                bool keepOverdue);

// The bytes of a settings file for every record that is not Deleted.
QByteArray WriteJobTable(const std::vector<BackupJob>& table);

// What the loads and saves of Backup.rtm know beyond the table. The program keeps one.
struct JobFile {
  // The program was started with job names: loads leave overdue jobs as they are.
  bool StartedFromCommandLine = false;
  // Backup.rtm when the last load found it but could not read it; empty otherwise.
  QString unreadablePath;
};

// Rebuilds table (the program's jobs in list order; element i has Index i after every load)
// from Backup.rtm; true when at least one job was loaded. A missing file gives an empty
// table silently; an unreadable one shows the error and is then kept from being written over
// until a later load reads it (or finds it gone).
bool LoadJobSettings(std::vector<BackupJob>& table, JobFile& file);

// Writes table to Backup.rtm whole or not at all; true when the file was written. On
// success the names and paths of the records are trimmed as they were written. False
// without writing while the file on disk is one the last load could not read.
bool SaveJobSettings(std::vector<BackupJob>& table, const JobFile& file);

}  // namespace qv
