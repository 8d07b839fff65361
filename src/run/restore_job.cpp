/*
 * Runs a restore as a backup in the opposite direction: the run paths of the job are set to lead
 * from the backup location to its source. RestoreSelectedJob guards the command with the running
 * flag, switches the scheduler and controls off around the work and undoes this afterwards.
 * RestoreJob does the work, by extracting a chosen archive or by walking the backup folder. The
 * walk alone ends with a summary in the run log and a row in the log list. Both functions share
 * the cancel request in RunControl, which the run sees through a pointer.
 */
#include "run/restore_job.h"

#include <iterator>

#include "engine/restore.h"
#include "engine/run_context.h"
#include "engine/run_pacing.h"
#include "engine/unfinished_runs.h"
#include "engine/walk_support.h"
#include "logs/log_index.h"
#include "logs/run_log.h"
#include "model/backup_job.h"
#include "paths/date_tags.h"
#include "platform/data_folder.h"
#include "platform/file_api.h"
#include "platform/path_helpers.h"
#include "platform/process_priority.h"
#include "run/end_of_runs.h"
#include "run/program_data.h"
#include "run/restore_archive.h"
#include "run/run_driver.h"
#include "util/locale_text.h"
#include "util/progress_sink.h"
#include "util/prompter.h"
#include "util/run_control.h"
#include "util/size_text.h"

namespace qv {
namespace {

const QString kExtractError =
    QStringLiteral("在執行解壓縮還原任務時發生錯誤！！") + QStringLiteral("\r\n\r\n") +
    QStringLiteral("發生錯誤的原因：使用者未選擇還原的壓縮檔或來源檔不存在！！");

// Works from the stored paths, expanding the date tags anew, and not from the RunPath of an
// earlier run. No separator is put between the two parts here.
QString BackupLocation(const BackupJob& job) {
  QString location = ExpandDateTags(job.Destination.Path);
  if (job.CreateSourceFolder) location += GetSourceFolderName(job.Source.Path);
  return location;
}

}  // namespace

void RestoreSelectedJob(ProgramData& data, int row, const RestoreHooks& hooks) {
  RunControl& control = data.runs;
  // The running flag decides what the command means: during a run it is a cancel request, and the
  // hooks are left alone because the run under way has its own closing steps.
  if (control.IsBackingUp) {
    control.CancelBackup = true;
    return;
  }
  if (row < 0 || row >= static_cast<int>(data.JobTable.size())) return;
  if (hooks.setSchedulerEnabled) hooks.setSchedulerEnabled(false);
  if (hooks.setControlsEnabled) hooks.setControlsEnabled(false);
  control.IsBackingUp = true;
  ApplyBackupPriority(hooks.backupPriority);

  RestoreJob(data, data.JobTable[static_cast<size_t>(row)]);

  if (hooks.setSchedulerEnabled) hooks.setSchedulerEnabled(true);
  EndRunSteps(control);
  // Comes after EndRunSteps has cleared the running flag; a command given earlier would be taken
  // for a cancel request instead of a new run.
  if (hooks.setControlsEnabled) hooks.setControlsEnabled(true);
}

RunCounts RestoreJob(ProgramData& data, BackupJob& job) {
  RunControl& control = data.runs;
  // A pending cancel request returns zero counts before the job's own counters are reset, so these
  // keep their last values.
  if (control.CancelBackup) return {};
  job.SourceFolders = job.CopiedFiles = job.ExistingFiles = job.FailedFiles = 0;
  job.BytesCopied = 0;
  RunContext run;
  run.settings.restoreMode = control.RestoreMode;
  run.cancel = &control.CancelBackup;
  run.log = &data.runLog;
  ResetRunPacing();
  control.CancelBackup = false;

  // The pair of blocks leads from the backup to the source.
  const QString location = BackupLocation(job);
  // Only the RunPath fields are turned round; both Path fields keep the stored values. With source
  // /home/docs/, destination /backup/ and no source folder added, the run leads from /backup/ to
  // /home/docs/.
  job.Source.RunPath = location;
  job.Destination.RunPath = job.Source.Path;
  // A restore writes to the job's source.
  run.settings.workers = RunWorkers(control, job.Destination.RunPath);
  ProgressSink& sink = Progress();

  if (!FolderExists(location)) {
    MsgBeep(kBeepInformation);
    sink.ShowProgressPanel(false);
    // The request stays set on return, so a further RestoreJob call gives up at its first check
    // until the flag is cleared, as EndRunSteps does.
    control.CancelBackup = true;
  } else if (job.Compressed) {
    const QString chosen = ListArchives(location);
    // Empty stands both for a folder without archives and for a choice not made, which is why the
    // error text names both reasons.
    if (!chosen.isEmpty()) {
      ExtractArchive(run, chosen, job.Destination.RunPath);
    } else {
      sink.RefreshJobList();
      Prompts().ShowMessage(kExtractError, MsgIcon::Information);
      data.runLog.Close();
    }
  } else {
    RunRecordedWalk(run, job.Destination.RunPath,
                    [&] { ResFolder(run, job.Source, job.Destination, job); });
    // The summary reads most of its figures and the interrupted state from the job, so they must
    // be copied over before WriteRestoreSummary.
    job.SourceFolders = run.counts.CntSrcFolders;
    job.CopiedFiles = run.counts.CntCopiedFiles;
    job.ExistingFiles = run.counts.CntExistFiles;
    job.FailedFiles = run.counts.CntFailedFiles;
    job.BytesCopied = run.counts.CopiedBytes;
    job.Interrupted = run.Cancelled();
    WriteRestoreSummary(data.runLog, data.logs, job, run.counts);
    data.runLog.Close();
    // The summary has just added a row, so the limit is applied after it and the index saved last,
    // with the rows that remain.
    ApplyLogRestriction(data.logs);
    SaveLogIndexIfChanged(data.logs);
  }
  EnterDataFolder();
  return run.counts;
}

void WriteRestoreSummary(RunLog& log, LogList& list, const BackupJob& job,
                         const RunCounts& counts) {
  const QString status = job.Interrupted ? QStringLiteral("還原中斷") : QStringLiteral("還原完成");
  // BytesCopied is signed and is raised to at least 0 before the cast; -1 would otherwise turn
  // into a size of about 18 quintillion bytes.
  const QString rows[][2] = {
      {QStringLiteral("還原排程名稱　　　："), job.Name},
      {QStringLiteral("還原執行狀態　　　："), status},
      {QStringLiteral("來源檔案總計　　　："), GroupedInteger(counts.CntSrcFiles)},
      {QStringLiteral("來源資料夾總計　　："), GroupedInteger(job.SourceFolders)},
      {QStringLiteral("已完成還原檔案總計："), GroupedInteger(job.CopiedFiles)},
      {QStringLiteral("已完成還原目錄總計："), GroupedInteger(job.SourceFolders)},
      {QStringLiteral("已還原失敗檔案總計："), GroupedInteger(job.FailedFiles)},
      {QStringLiteral("還原已存在檔案總計："), GroupedInteger(job.ExistingFiles)},
      {QStringLiteral("完成還原容量總計　："),
       FormatFileSize(static_cast<quint64>(qMax<qint64>(0, job.BytesCopied)), 2)},
  };
  WriteSummarySection(log, job, rows, std::size(rows));
  // The row takes the log's path and the same status text as the section above, so that list and
  // log agree on how the restore ended.
  AddLogRow(list, job, log.FilePath(), status);
}

}  // namespace qv
