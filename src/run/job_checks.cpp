/*
 * Turns what PreviewRun and VerifyLatestBackup find into lines of text plus one ok flag, so that a
 * caller can show both checks the same way. Detail lines from the engine are indented by two
 * blanks, between a heading and a closing line.
 */
#include "run/job_checks.h"

#include "engine/preview_walk.h"
#include "model/backup_job.h"
#include "model/options.h"
#include "run/run_driver.h"
#include "run/verify_backup.h"
#include "util/locale_text.h"

namespace qv {

JobCheckReport PreviewReport(BackupJob job, const ExclusionRules* rules, const CancelFlag* cancel) {
  // job is a copy, so the run paths set here do not reach the caller's job.
  SetRunPaths(job);
  JobCheckReport report;
  report.lines << QStringLiteral("預覽「%1」：%2 → %3")
                      .arg(job.Name, job.Source.RunPath, job.Destination.RunPath);
  const BackupPreview preview = PreviewRun(job, rules, cancel);
  for (const QString& line : preview.lines) report.lines << QStringLiteral("  ") + line;
  report.lines << preview.Summary();
  report.ok = preview.failures == 0;
  return report;
}

JobCheckReport VerifyReport(const BackupJob& job, const ExclusionRules* rules,
                            const CancelFlag* cancel) {
  JobCheckReport report;
  const int workers = DefaultRunWorkers();
  const VerifyResult result = VerifyLatestBackup(job, rules, workers, cancel);
  report.ok = result.Ok();
  // Without a backup there is no place to name and nothing to count, so the report ends after this
  // one line.
  if (result.where.isEmpty()) {
    report.lines << QStringLiteral("驗證「%1」：找不到備份。").arg(job.Name);
    return report;
  }
  report.lines
      << QStringLiteral("驗證「%1」：%2 → %3").arg(job.Name, job.Source.Path, result.where);
  for (const QString& line : result.problems) report.lines << QStringLiteral("  ") + line;
  if (job.Compressed) {
    report.lines << (result.Ok() ? QStringLiteral("壓縮檔測試正確。")
                                 : QStringLiteral("壓縮檔測試失敗。"));
  } else {
    // Each problem line counts as one mismatch: 120 files checked with 3 problem lines read as 120
    // and 3.
    report.lines << QStringLiteral("比對 %1 個檔案，%2 個不符。")
                        .arg(GroupedInteger(result.checked),
                             GroupedInteger(result.problems.size()));
  }
  return report;
}

}  // namespace qv
