#include "run/run_notice.h"

#include "model/backup_job.h"
#include "run/run_driver.h"
#include "util/locale_text.h"

namespace qv {

RunNotice NoticeOfRun(const BackupJob& job, const QString& logBefore, const QString& logAfter,
                      const QString& logFailure) {
  RunNotice notice;
  if (logAfter != logBefore) notice.logPath = logAfter;
  notice.failed = job.Interrupted || job.FailedFiles > 0;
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
  // A run that could not start, or could not write its destination, says why, before what
  // it did.
  if (notice.failed) {
    const QString problem = job.RunProblem.isEmpty() ? RunStartProblem(job) : job.RunProblem;
    if (!problem.isEmpty()) notice.body = problem + QLatin1Char('\n') + notice.body;
  }
  // A run without its log is told always: nothing else keeps what it did. The log named in
  // the text holds nothing or only its start, so no click opens it.
  if (!logFailure.isEmpty()) {
    notice.failed = true;
    notice.body += QLatin1Char('\n') + logFailure;
    notice.logPath.clear();
  }
  return notice;
}

QString RunResultLine(const std::vector<const BackupJob*>& jobs, const QString& elapsedText) {
  if (jobs.empty()) return {};
  qint64 copied = 0, unchanged = 0, failed = 0;
  bool interrupted = false;
  for (const BackupJob* job : jobs) {
    copied += job->CopiedFiles;
    unchanged += job->ExistingFiles;
    failed += job->FailedFiles;
    interrupted = interrupted || job->Interrupted;
  }
  const QString what =
      jobs.size() == 1 ? jobs.front()->Name : QStringLiteral("%1 個排程").arg(jobs.size());
  QString line = interrupted  ? QStringLiteral("備份中斷：")
                 : failed > 0 ? QStringLiteral("備份失敗：")
                              : QStringLiteral("備份完成：");
  line +=
      what + QStringLiteral("　已複製 %1 個檔案，未變更 %2 個，失敗 %3 個")
                 .arg(GroupedInteger(copied), GroupedInteger(unchanged), GroupedInteger(failed));
  if (!elapsedText.isEmpty()) line += QStringLiteral("，費時 ") + elapsedText;
  return line + QStringLiteral("。");
}

}  // namespace qv
