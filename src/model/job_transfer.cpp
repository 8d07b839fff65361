#include "model/job_transfer.h"

#include <cerrno>

#include "model/job_options.h"
#include "model/job_settings.h"
#include "platform/atomic_file.h"
#include "platform/data_folder.h"
#include "platform/read_file.h"

namespace qv {

QByteArray ImportedLines(const QByteArray& raw) {
  // A byte-order mark before the first line is not copied: readers would take it for part of
  // the first job's first field.
  const QByteArray bytes = WithoutByteOrderMark(raw);
  QByteArray out;
  out.reserve(bytes.size() + bytes.size() / 8 + 2);
  qsizetype start = 0;
  while (start < bytes.size()) {
    qsizetype cr = bytes.indexOf('\r', start);
    if (cr < 0) cr = bytes.size();
    out.append(bytes.constData() + start, cr - start);
    out.append("\r\n", 2);
    start = cr + 1;
    if (start < bytes.size() && bytes[start] == '\n') ++start;
  }
  return out;
}

QString JobSettingsBackupPath() { return DataFilePath(QStringLiteral("Backup.rtm.bak")); }

namespace {

bool HoldsAJobLine(const QByteArray& bytes) {
  std::vector<BackupJob> jobs;
  return ReadJobTable(bytes, jobs, true).anyLoaded;
}

// The table that stands in Backup.rtm goes to Backup.rtm.bak before the import replaces it. A
// file without jobs has nothing to keep (an older backup then stays). False when it could not
// be kept.
bool KeepReplacedTable() {
  QByteArray current;
  const SysError err = ReadRegularFile(JobSettingsPath(), current);
  if (err == ENOENT) return true;
  if (err != 0) return false;
  if (!HoldsAJobLine(current)) return true;
  return WriteFileAtomically(JobSettingsBackupPath(), current, true) == 0;
}

}  // namespace

JobImportOutcome ImportJobFile(const QString& path) {
  QByteArray bytes;
  if (ReadRegularFile(path, bytes) != 0) return JobImportOutcome::Unreadable;
  const QByteArray lines = ImportedLines(bytes);
  // A file that holds no job would empty the table.
  if (!HoldsAJobLine(lines)) return JobImportOutcome::NoJobLine;
  if (!KeepReplacedTable()) return JobImportOutcome::TableNotKept;
  if (WriteFileAtomically(JobSettingsPath(), lines, true) != 0) return JobImportOutcome::NotWritten;
  // The jobs' further settings come along when the exported file has them beside it.
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  const QString options = path.left(slash + 1) + QString::fromLatin1(kJobOptionsFileName);
  QByteArray optionBytes;
  if (ReadRegularFile(options, optionBytes) == 0) WriteAllJobOptions(ParseJobOptions(optionBytes));
  return JobImportOutcome::Written;
}

bool ExportJobSettings(const QString& folder) {
  if (folder.trimmed().isEmpty()) {
    MsgBeep(kBeepInformation);
    return false;
  }
  const QString target = folder +
                         (folder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) +
                         QStringLiteral("Backup.rtm");
  QByteArray bytes;
  if (ReadRegularFile(JobSettingsPath(), bytes) != 0) return false;
  if (WriteFileAtomically(target, bytes, true) != 0) return false;
  // The jobs' further settings go beside the table.
  const std::map<QString, JobOptions> options = ReadAllJobOptions();
  if (options.empty()) return true;
  // A failure here returns false although Backup.rtm is already in the folder.
  return WriteAllJobOptions(options, target.left(target.lastIndexOf(QLatin1Char('/')) + 1) +
                                         QString::fromLatin1(kJobOptionsFileName)) == 0;
}

}  // namespace qv
