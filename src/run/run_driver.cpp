#include "run/run_driver.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>

#include "archive/compressed_backup.h"
#include "engine/folder_walker.h"
#include "engine/mirror_count.h"
#include "engine/preview_walk.h"
#include "engine/records.h"
#include "engine/run_context.h"
#include "engine/run_pacing.h"
#include "engine/unfinished_runs.h"
#include "engine/walk_support.h"
#include "logs/log_index.h"
#include "logs/run_log.h"
#include "model/job_options.h"
#include "model/job_settings.h"
#include "model/next_run.h"
#include "model/options.h"
#include "paths/date_tags.h"
#include "platform/data_folder.h"
#include "platform/file_api.h"
#include "platform/path_helpers.h"
#include "platform/trash.h"
#include "run/program_data.h"
#include "run/retention.h"
#include "run/summary_dates.h"
#include "util/clock.h"
#include "util/elapsed_text.h"
#include "util/locale_text.h"
#include "util/progress_sink.h"
#include "util/prompter.h"
#include "util/run_control.h"

namespace qv {

namespace {

const QString kCompressError =
    QStringLiteral("在執行壓縮備份任務時發生錯誤！！") + QStringLiteral("\r\n\r\n") +
    QStringLiteral("發生錯誤的原因：使用者中斷壓縮動作或來源資料夾不存在！！");

void ClearJobCounts(BackupJob& job) {
  job.BytesCopied = 0;
  job.SourceFolders = job.MirrorDeletedFolders = job.CopiedFiles = job.MirrorDeletedFiles = 0;
  job.ExistingFiles = job.FailedFiles = job.WarningFiles = 0;
  job.Interrupted = false;
  job.RunProblem.clear();
}

// The closing values of every run: counters into the job, the cancel state, what stopped
// the run as a whole, the next run.
// Files linked from the previous run's folder are unchanged files too.
void FinishJob(BackupJob& job, const RunContext& run) {
  const RunCounts& counts = run.counts;
  job.SourceFolders = counts.CntSrcFolders;
  job.CopiedFiles = counts.CntCopiedFiles;
  job.MirrorDeletedFolders = counts.CntSyncDelFolders;
  job.MirrorDeletedFiles = counts.CntSyncDelFiles;
  job.ExistingFiles = counts.CntExistFiles + counts.CntLinkedFiles;
  job.FailedFiles = counts.CntFailedFiles;
  job.WarningFiles = counts.CntWarnFiles;
  job.BytesCopied = counts.CopiedBytes;
  job.Interrupted = run.Cancelled();
  job.RunProblem = run.destinationProblem;
  job.NextRun = AdvanceNextRun(job);
}

// The closing step of every run: the time it ended and its values into the job; with
// elapsed, the run log's summary (and the log list's row, within its limit), the log
// closed; then the job table saved.
void CloseJob(ProgramData& data, BackupJob& job, const RunContext& run,
              const std::optional<QString>& elapsed = std::nullopt) {
  job.LastRun = NowValue();
  FinishJob(job, run);
  if (elapsed) {
    WriteRunSummary(data.runLog, data.logs, job, run.counts, *elapsed, JobSummaryDates(job));
    data.runLog.Close();
    ApplyLogRestriction(data.logs);
  }
  SaveJobSettings(data.JobTable, data.jobFile);
}

// "2007年11月23日13時.7z": one archive per hour.
QString ArchiveName(const QDateTime& t) {
  return t.toString(QStringLiteral("yyyy年MM月dd日HH時")) + QStringLiteral(".7z");
}

// A mirror run that would delete more than the job allows asks first (No unless the user
// says Yes; a headless run is always No). Refused: the run copies and deletes nothing, with a
// line and a failure. Returns the line to log, empty when the deletions may go ahead. The
// count is made in the source root the walk then walks (sourceRoot), and the walk deletes no
// more files than were allowed (run.settings.deletionBudget), whatever changes meanwhile.
// preview: nothing is asked; the run is told as one that is refused (a headless run is), with
// the preview's line returned.
QString GuardDeletions(RunContext& run, const BackupJob& job, const JobOptions& options,
                       const sys::Fd& sourceRoot, bool preview = false) {
  if (!job.Mirror || options.maxDeletePercent <= 0) return {};
  run.settings.deletionBudget = 0;
  // A source inside the destination is not walked, and a source without a single file
  // deletes nothing: there is nothing to ask.
  if (!sourceRoot.valid() || ResolvesInside(job.Source.RunPath, job.Destination.RunPath) ||
      !HoldsAnyFile(sourceRoot.get(), false))
    return {};
  const MirrorDeletionCount count =
      CountMirrorDeletionsAt(sourceRoot.get(), job.Source.RunPath, job.Destination.RunPath,
                             job.SubFolders, run.exclusions);
  const qint64 allowed = count.destinationFiles * options.maxDeletePercent / 100;
  run.settings.deletionBudget = allowed;
  if (!count.Exceeds(options.maxDeletePercent)) return {};
  const QString share = QString::number(
      static_cast<double>(count.deleted) * 100.0 / static_cast<double>(count.destinationFiles), 'f',
      1);
  const QString limit = QString::number(options.maxDeletePercent);
  const QString question =
      QStringLiteral(
          "同步備份「%1」將刪除目標資料夾 %2 個檔案中的 %3 個（%4%），超過設定的上限 %5%。")
          .arg(job.Name, GroupedInteger(count.destinationFiles), GroupedInteger(count.deleted),
               share, limit) +
      QStringLiteral("\r\n\r\n要刪除這些檔案嗎？選「否」時本次備份只複製檔案，不刪除任何項目。");
  if (!preview && Prompts().AskYesNoDefaultNo(question, MsgIcon::Exclamation)) {
    run.settings.deletionBudget = std::max(allowed, count.deleted);
    return {};
  }
  run.settings.deletionsRefused = true;
  run.counts.CntFailedFiles += 1;
  if (preview)
    return QStringLiteral("不刪除：") + AddBackslash(job.Destination.RunPath) +
           QStringLiteral(
               " 將刪除 %1 個檔案（目標檔案的 %2%，上限 %3%），執行時先詢問；"
               "未獲同意（沒有視窗時一律如此）時不刪除任何項目...")
               .arg(GroupedInteger(count.deleted), share, limit);
  return LogNow() + QStringLiteral(": 同步刪除 (失敗)：") + AddBackslash(job.Destination.RunPath) +
         QStringLiteral(
             " 將刪除 %1 個檔案（目標檔案的 %2%，上限 %3%），未獲同意，本次備份未刪除任何項目...")
             .arg(GroupedInteger(count.deleted), share, limit);
}

// What a copy run and its preview do before the walk: the previous run's folder to link
// from, the source root opened once (into sourceRoot: the guard counts in it and the walk
// walks it) and the deletion guard. Returns the guard's line, empty when deletions may go
// ahead.
QString StartWalk(RunContext& run, const BackupJob& job, const JobOptions& options,
                  const RunOutput& output, sys::Fd& sourceRoot, bool preview) {
  run.settings.previousRunPath = PreviousRunPath(job, output, options);
  run.settings.previousRunBase = output.base;
  sys::OpenFolderPath(job.Source.RunPath, true, sourceRoot);
  run.sourceRoot = &sourceRoot;
  return GuardDeletions(run, job, options, sourceRoot, preview);
}

void RunCompressed(RunContext& run, ProgramData& data, BackupJob& job, const JobOptions& options) {
  QString list = job.Source.RunPath;
  if (list.endsWith(QLatin1Char('/'))) list.chop(1);
  run.sourceList = SourceListOf(list);
  const QString archive =
      AddBackslash(ExpandDateTags(job.Destination.RunPath)) + ArchiveName(Now());
  const RunOutput output = RunOutputOf(job, options, archive);
  const CompressOutcome result = CompressFolder(run, archive, job.FileTypes, job.SkipFileTypes);
  if (result == CompressOutcome::Written) {
    RecordRunOutput(job, output);
    KeepNewestRuns(run, job, output, options);
    CloseJob(data, job, run);
    WriteArchiveListing(run, data.logs, archive, job);
  } else if (result == CompressOutcome::ArchiverMissing) {
    // Without the archiver nothing was packed: the run counts as failed and the job moves on
    // to its next time instead of staying due at every tick.
    run.counts.CntFailedFiles += 1;
    CloseJob(data, job, run);
  } else {
    // No archive was written: the run failed, in its counts and in a headless exit status.
    run.counts.CntFailedFiles += 1;
    Progress().RefreshJobList();
    Prompts().ShowMessage(kCompressError, MsgIcon::Information);
    CloseJob(data, job, run);
  }
  const QString listFile = CompressListPath();
  if (!listFile.isEmpty() && FileExists(listFile)) ApiRecycleFile(listFile);
}

}  // namespace

void SetRunPaths(BackupJob& job) {
  job.Source.RunPath = job.Source.Path;
  job.Destination.RunPath = ExpandDateTags(job.Destination.Path);
  if (job.CreateSourceFolder) job.Destination.RunPath += GetSourceFolderName(job.Source.Path);
}

QString RunStartProblem(const BackupJob& job) {
  if (job.Source.RunPath.isEmpty()) return {};
  if (!FolderExists(job.Source.RunPath))
    return QStringLiteral("來源資料夾不存在：") + AddBackslash(job.Source.RunPath);
  // A blank destination names no folder (the walk would find nothing to do and report
  // success).
  if (job.Destination.RunPath.trimmed().isEmpty()) return QStringLiteral("沒有指定目標資料夾");
  return {};
}

RunCounts RunJob(ProgramData& data, BackupJob& job) {
  RunControl& control = data.runs;
  if (control.CancelBackup) return {};
  ProgressSink& sink = Progress();

  job.RunStart = NowValue();
  ClearJobCounts(job);
  sink.ResetFileProgress();

  RunContext run;
  run.settings = RunSettings::Of(job);
  run.settings.compressLevel = control.CompressLevel;
  run.cancel = &control.CancelBackup;
  run.exclusions = &data.exclusions;
  run.log = &data.runLog;
  ResetRunPacing();
  control.CancelBackup = false;
  sink.ShowProgressPanel(false);

  SetRunPaths(job);
  run.settings.workers = RunWorkers(control, job.Destination.RunPath);

  const quint64 start = TickCountNow();
  const JobOptions options = ReadJobOptions(job.Name);

  const QString problem = RunStartProblem(job);
  if (!problem.isEmpty() || job.Source.RunPath.isEmpty()) {
    // The cancel stays set so that a run of several jobs stops here. A short log says why
    // the run did not start, with its summary and its row in the log list.
    MsgBeep(kBeepInformation);
    sink.ShowProgressPanel(false);
    control.CancelBackup = true;
    run.counts.CntFailedFiles += 1;
    data.runLog.Open();
    data.runLog.Write(LogNow() + QStringLiteral(": 備份未執行 (失敗)：") +
                      (problem.isEmpty() ? QStringLiteral("來源資料夾不存在") : problem));
    CloseJob(data, job, run, QString());
  } else if (job.Compressed) {
    RunCompressed(run, data, job, options);
  } else {
    const RunOutput output = RunOutputOf(job, options, QString());
    sys::Fd sourceRoot;
    const QString refused = StartWalk(run, job, options, output, sourceRoot, false);
    NoteRunOutput(run, job, output);
    RunRecordedWalk(run, job.Destination.RunPath, [&] {
      if (!refused.isEmpty()) run.Log(refused);
      BakFolder(run, job.Source, job.Destination, job);
    });
    RecordRunOutput(job, output);
    KeepNewestRuns(run, job, output, options);

    const quint64 elapsed = ElapsedTicks(start);
    CloseJob(data, job, run, elapsed > 0 ? ElapsedText(elapsed) : QString());
  }
  EnterDataFolder();
  return run.counts;
}

int RunWorkers(const RunControl& control, const QString& destination) {
  return control.Workers > 0 ? control.Workers : RunWorkersOption(destination);
}

BackupPreview PreviewRun(BackupJob job, const ExclusionRules* exclusions,
                         const CancelFlag* cancel) {
  SetRunPaths(job);
  BackupPreview preview;
  if (!FolderExists(job.Source.RunPath) || job.Destination.RunPath.trimmed().isEmpty()) {
    preview.failures += 1;
    preview.lines << QStringLiteral("無法讀取來源資料夾：") + AddBackslash(job.Source.RunPath);
    return preview;
  }
  // The run's own start, up to the walk: its settings, the previous run's folder, the source
  // root opened once and the deletion guard.
  RunContext run;
  run.settings = RunSettings::Of(job);
  run.settings.workers = RunWorkersOption();
  run.cancel = cancel;
  run.exclusions = exclusions;
  const JobOptions options = ReadJobOptions(job.Name);
  sys::Fd sourceRoot;
  QString refused;
  if (!job.Compressed)
    refused = StartWalk(run, job, options, RunOutputOf(job, options, QString()), sourceRoot, true);
  preview = PreviewWalk(run, job);
  if (!refused.isEmpty()) preview.lines.prepend(refused);
  return preview;
}

void RunRecordedWalk(const RunContext& run, const QString& target,
                     const std::function<void()>& walk) {
  Progress().ShowProgressPanel(true);
  if (run.log != nullptr) run.log->Open();
  EnterDataFolder();
  // Partial copies a killed run left go first; this run's target is recorded until the
  // walk ends.
  SweepUnfinishedRuns(run.cancel);
  NoteRunTarget(target);
  walk();
  ClearRunTarget(target);
}

RunCounts RunJobSafely(ProgramData& data, BackupJob& job,
                       const std::function<void(BackupJob&)>& hook) {
  try {
    if (!hook) return RunJob(data, job);
    hook(job);
    return {};
  } catch (const std::exception& e) {
    const QString line = LogNow() + QStringLiteral(": 備份中止 (失敗)：") + job.Name +
                         QStringLiteral(" 發生內部錯誤：") + QString::fromLocal8Bit(e.what());
    if (data.runLog.IsOpen()) {
      data.runLog.Write(line);
      data.runLog.Close();
    }
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    job.FailedFiles += 1;
    job.Interrupted = true;
    // Moved on like any finished run, so that it does not run again at every tick.
    job.LastRun = NowValue();
    job.NextRun = AdvanceNextRun(job);
    RunCounts counts;
    counts.CntFailedFiles = 1;
    return counts;
  }
}

}  // namespace qv
