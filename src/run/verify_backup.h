#pragma once
// Verifying a job's latest backup against its source by content: every file a run would take
// must stand in the backup with the same bytes (a link: the same target). A compressed job's
// newest archive is tested whole with the job's password.
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace qv {

class CancelFlag;
struct BackupJob;
struct ExclusionRules;

struct VerifyResult {
  QString where;         // the backup folder or archive verified; empty: none was found
  qint64 checked = 0;    // files compared
  QStringList problems;  // "不同：path", "缺少：path", "無法讀取：path", in walk order
  bool Ok() const { return !where.isEmpty() && problems.isEmpty(); }
};

// The folder (with its "/") or archive that holds the job's latest backup: the newest run
// recorded for a job that keeps a record, else where a run now would put it (the newest
// dated archive in that folder for a compressed job).
QString LatestBackupOf(const BackupJob& job);

// workers: files compared at once (at least 1).
VerifyResult VerifyLatestBackup(const BackupJob& job, const ExclusionRules* exclusions, int workers,
                                const CancelFlag* cancel = nullptr);

}  // namespace qv
