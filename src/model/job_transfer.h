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

// Reads the chosen file, keeps the Backup.rtm it replaces as Backup.rtm.bak, replaces
// Backup.rtm with its lines (both whole or not at all, owner-only), reloads table from it,
// calls afterLoad (the window refreshes its list and restarts its scheduler there), then asks
// for a restart. A file without a job line, and a table that could not be kept, are refused
// with a message and change nothing; an error reading the chosen file or writing Backup.rtm
// ends the import silently.
JobImportResult ImportJobSettings(std::vector<BackupJob>& table, JobFile& file, const QString& path,
                                  const std::function<void(bool anyLoaded)>& afterLoad = {});

// Copies Backup.rtm as it is on disk to folder/Backup.rtm (owner-only, replacing a file
// there). A folder that is empty once trimmed only beeps. Silent otherwise; true when the
// copy was written.
bool ExportJobSettings(const QString& folder);

}  // namespace qv
