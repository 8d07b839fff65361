// Stand-ins for the compressed backup and restore until the archiver layer provides them:
// the archiver reads as missing and no archive can be chosen.
#include "archive/archive_restore.h"
#include "archive/compressed_backup.h"

namespace qv {

void SetSourceList(const QString&) {}

int CompressFolder(const QString&, const QString&, bool) { return -1; }

void WriteArchiveListing(const QString&, const BackupJob&) {}

QString CompressListPath() { return {}; }

QString ListArchives(const QString&) { return {}; }

void ExtractArchive(const QString&, const QString&) {}

}  // namespace qv
