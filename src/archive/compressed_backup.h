#pragma once
// The compressed backup of a job: the source list, the archive of one run and its listing
// in the run log.
#include <QString>
#include <QtGlobal>

namespace qv {

struct BackupJob;

// Sets the source list from a source text: a text holding NUL characters loses its last
// two characters and is split at each NUL; any other text is a one-element list.
void SetSourceList(const QString& sourceText);

// Packs the files of the single source folder into the archive. patterns and exclude are
// the job's FileTypes and SkipFileTypes. -1 when the archiver is missing, otherwise the
// archiver's result (0 = success).
int CompressFolder(const QString& archivePath, const QString& patterns, bool exclude);

// Lists the new archive in the run log and adds its row to the log list.
void WriteArchiveListing(const QString& archivePath, const BackupJob& job);

// The list file written for the archiver ("~complist.lst" in the private temporary folder).
QString CompressListPath();

}  // namespace qv
