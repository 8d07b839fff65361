#pragma once
// Import and export of the job settings file. The windows choose the paths; these do the
// file work.
#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

namespace qv {

struct BackupJob;
struct JobFile;

struct JobImportResult {
  bool written = false;    // Backup.rtm now holds the chosen file's lines
  bool anyLoaded = false;  // the reload found at least one job
};

// The chosen file's lines (a leading UTF-8 byte-order mark left out), each ended by CR LF (a
// CR alone also ends a line, the last line may lack its end), as the import writes them.
QByteArray ImportedLines(const QByteArray& bytes);

// DataFolder()/Backup.rtm.bak: the table that the last import replaced.
QString JobSettingsBackupPath();

enum class JobImportOutcome {
  Written,       // Backup.rtm holds the chosen file's lines
  Unreadable,    // the chosen file could not be read
  NoJobLine,     // the chosen file holds no job
  TableNotKept,  // the table it would replace could not be kept
  NotWritten,    // Backup.rtm could not be written
};

// Reads the chosen file, keeps the Backup.rtm it replaces as Backup.rtm.bak and replaces
// Backup.rtm with its lines (both whole or not at all, owner-only); the further settings
// exported beside it come along. Anything but Written changes nothing. The caller reloads
// the table (ImportJobSettings of run/job_table_load.h).
JobImportOutcome ImportJobFile(const QString& path);

// Copies Backup.rtm as it is on disk to folder/Backup.rtm (owner-only, replacing a file
// there). A folder that is empty once trimmed only beeps. Silent otherwise; true when the
// copy was written.
bool ExportJobSettings(const QString& folder);

}  // namespace qv
