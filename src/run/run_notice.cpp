/*
 * Builds the closing notification of a run from the counters and the interrupted flag that the run
 * left in the job.
 */
#include "run/run_notice.h"

#include "model/backup_job.h"

namespace qv {

RunNotice NoticeOfRun(const BackupJob& job, const QString& logBefore, const QString& logAfter) {
  RunNotice notice;
  if (logAfter != logBefore) notice.logPath = logAfter;
  notice.failed = job.Interrupted || job.FailedFiles > 0;
  // Interruption is tested first because such a run may have failed files as well: with 2 failures
  // it gets the interrupted title, and the body still reports the 2.
  if (job.Interrupted) {
    notice.summary = QStringLiteral("備份中斷：%1").arg(job.Name);
  } else if (job.FailedFiles > 0) {
    notice.summary = QStringLiteral("備份失敗：%1").arg(job.Name);
  } else {
    notice.summary = QStringLiteral("備份完成：%1").arg(job.Name);
  }
  notice.body = QStringLiteral("已複製 %1 個檔案，未變更 %2 個，失敗 %3 個。")
                    .arg(job.CopiedFiles)
                    .arg(job.ExistingFiles)
                    .arg(job.FailedFiles);
  return notice;
}

}  // namespace qv
