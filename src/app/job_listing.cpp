/*
 * Prints the job list: RunJobList reads the job table and the log index once, then JobListingLines
 * turns each job that is not deleted into five lines with the help of the text functions. Jobs and
 * log rows are tied together by name alone, and the newest result is found by position, so the
 * rows have to stay in order, oldest first.
 */
#include "app/job_listing.h"

#include <QStringList>

#include "app/launch_mode.h"
#include "logs/index_record.h"
#include "model/backup_job.h"
#include "model/job_settings.h"
#include "platform/data_folder.h"
#include "platform/read_file.h"
#include "util/clock.h"
#include "util/locale_text.h"
#include "util/text_codec.h"

namespace qv {
namespace {

QString ModeText(const BackupJob& job) {
  switch (GetBackupMode(job)) {
    case BackupMode::Full:
      return QStringLiteral("完整備份");
    case BackupMode::Differential:
      return QStringLiteral("差異性備份");
    case BackupMode::Mirror:
      return QStringLiteral("同步備份");
    case BackupMode::Compressed:
      return QStringLiteral("壓縮備份");
  }
  return {};
}

// Walks from the back, so the first hit is the newest. With a backup of A followed by a restore of
// A, the restore is skipped and the backup's row returned. The pointer leads into rows and holds
// only while they stay unchanged; null means no backup row.
const LogRow* LatestBackupRow(const BackupJob& job, const std::vector<LogRow>& rows) {
  for (auto row = rows.rbegin(); row != rows.rend(); ++row)
    if (row->fields[0].compare(job.Name, Qt::CaseInsensitive) == 0 &&
        !row->fields[1].startsWith(QStringLiteral("還原")))
      return &*row;
  return nullptr;
}

QString LastResultText(const BackupJob& job, const std::vector<LogRow>& rows) {
  if (const LogRow* row = LatestBackupRow(job, rows))
    return QStringLiteral("%1（%2）：已複製 %3、未變更 %4、失敗 %5")
        .arg(row->fields[1], row->fields[5], row->fields[2], row->fields[3], row->fields[4]);
  // The job table keeps when a job ran, not how: the log list no longer holds its row.
  if (job.LastRun != 0)
    return QStringLiteral("%1 執行過（備份記錄中已沒有結果）").arg(GeneralDateText(job.LastRun));
  return QStringLiteral("尚未執行");
}

// Active is tested first, so an inactive job shows no date even when NextRun holds one. A time
// equal to now already counts as overdue.
QString NextRunText(const BackupJob& job) {
  if (!job.Active) return QStringLiteral("不依排程執行（未啟用）");
  if (job.NextRun == 0) return QStringLiteral("未排定");
  QString text = GeneralDateText(job.NextRun);
  if (job.NextRun <= NowValue()) text += QStringLiteral("（已過時，程式下次啟動時處理）");
  return text;
}

}  // namespace

QStringList JobListingLines(const BackupJob& job, const std::vector<LogRow>& rows) {
  return {QStringLiteral("「%1」%2").arg(job.Name, ModeText(job)),
          QStringLiteral("  來源資料夾：") + job.Source.Path,
          QStringLiteral("  目的資料夾：") + job.Destination.Path,
          QStringLiteral("  下次備份　：") + NextRunText(job),
          QStringLiteral("  上次結果　：") + LastResultText(job, rows)};
}

int RunJobList() {
  std::vector<BackupJob> table;
  QByteArray bytes;
  if (ReadRegularFile(JobSettingsPath(), bytes) == 0) ReadJobTable(bytes, table, true);
  std::vector<LogRow> rows;
  QByteArray index;
  if (ReadRegularFile(DataFilePath(QStringLiteral("Log/RADove.log")), index) == 0)
    rows = ParseLogIndex(FromSystemCodePage(index));
  bool any = false;
  for (const BackupJob& job : table) {
    if (job.Deleted) continue;
    any = true;
    PrintOutput(JobListingLines(job, rows).join(QLatin1Char('\n')));
  }
  // Also reached when the table holds nothing but deleted jobs.
  if (!any) PrintError(QStringLiteral("資料夾 %1 中沒有任何備份排程。").arg(DataFolder()));
  return 0;
}

}  // namespace qv
